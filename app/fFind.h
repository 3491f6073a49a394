#pragma once
// The find-by-designator dialog: one edit field, "Find" and "Cancel". It
// does no searching; the tube data frame shows it and uses the typed text.
// One instance lives for the whole run, so the last text is offered again,
// selected, at the next find.

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmRuzeDoFind : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRuzeDoFind(QWidget* parent = nullptr);

    // Shows the dialog modally: the typed text after "Find", nothing after
    // Cancel, Escape or the close box.
    std::optional<QString> Execute();

    QLabel* Label1 = nullptr;
    QLineEdit* edtFind = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
};
