#pragma once
// The database information window: when the pack was made, how many tubes
// it holds, how many have each kind of data (with the share), and how many
// records each table holds. A new window for every request; every figure
// is counted when it is shown.

#include "datapack/Database.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmRuzeDoInfo : public QDialog {
    Q_OBJECT
public:
    TfrmRuzeDoInfo(const datapack::TDatabase& db, QWidget* parent = nullptr);

    QLabel* labCreated = nullptr;
    QLabel* labDesignators = nullptr;
    QLabel* labDesPinout = nullptr;
    QLabel* labDesPinoutP = nullptr;
    QLabel* labDesSubs = nullptr;
    QLabel* labDesSubsP = nullptr;
    QLabel* labDesRating = nullptr;
    QLabel* labDesRatingP = nullptr;
    QLabel* labDesShort = nullptr;
    QLabel* labDesShortP = nullptr;
    QLabel* labDesSheets = nullptr;
    QLabel* labDesSheetsP = nullptr;
    QLabel* labPinouts = nullptr;
    QLabel* labSubs = nullptr;
    QLabel* labRatings = nullptr;
    QLabel* labShort = nullptr;
    QLabel* labSheets = nullptr;
    QPushButton* btnClose = nullptr;

    // The creation date as the window shows it, in the user's language.
    static QString CreatedText(double created, const QLocale& locale);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormActivate();

    const datapack::TDatabase& Db;
    bool Shown = false;
};
