// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The splash window: the only window on screen while the data pack loads.
// It makes the seven table objects, runs the load from its first
// activation with each step in its status line, and keeps LoadFailed for
// the main window. Hidden after start-up, it lives until the program ends
// (the About window copies its picture); its destruction frees the tables.

#include "datapack/Database.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfrmRuzeDoStartup;
}

class TfrmRuzeDoStartup : public QWidget {
    Q_OBJECT
public:
    // pack: the data pack's bytes, which outlive the window.
    TfrmRuzeDoStartup(datapack::TDatabase& db, datapack::TPackBytes pack, QWidget* parent = nullptr);
    ~TfrmRuzeDoStartup() override;

    void SetStatus(const QString& text);
    void LoadDatabase();
    // The first activation: the load. Runs once; later activations (a
    // click on the splash before it is hidden) do nothing.
    void FormActivate();

    const QPixmap& Picture() const { return ProgramPicture; }

    bool LoadFailed = false;

    // Tests follow the status line here.
    static inline std::function<void(const QString&)> StatusTrace;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();

    std::unique_ptr<Ui::TfrmRuzeDoStartup> ui;
    datapack::TDatabase& Db;
    datapack::TPackBytes Pack;
    QPixmap ProgramPicture;
    bool Activated = false;
};
