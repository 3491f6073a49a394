// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The database information window: when the pack was made, how many tubes
// it holds, how many have each kind of data (with the share), and how many
// records each table holds. A new window for every request; every figure
// is counted when it is shown.

#include "datapack/Database.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmRuzeDoInfo;
}

class TfrmRuzeDoInfo : public QDialog {
    Q_OBJECT
public:
    TfrmRuzeDoInfo(const datapack::TDatabase& db, QWidget* parent = nullptr);
    ~TfrmRuzeDoInfo() override;

    // The creation date as the window shows it, in the user's language.
    static QString CreatedText(double created, const QLocale& locale);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();

    std::unique_ptr<Ui::TfrmRuzeDoInfo> ui;
    const datapack::TDatabase& Db;
    bool Shown = false;
};
