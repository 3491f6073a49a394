// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The find-by-designator dialog: one edit field, "Find" and "Cancel". It
// does no searching; the tube data frame shows it and uses the typed text.
// One instance lives for the whole run, so the last text is offered again,
// selected, at the next find.

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TfrmRuzeDoFind;
}

class TfrmRuzeDoFind : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRuzeDoFind(QWidget* parent = nullptr);
    ~TfrmRuzeDoFind() override;

    // Shows the dialog modally: the typed text after "Find", nothing after
    // Cancel, Escape or the close box.
    std::optional<QString> Execute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();

    std::unique_ptr<Ui::TfrmRuzeDoFind> ui;
};
