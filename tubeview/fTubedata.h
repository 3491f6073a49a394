#pragma once
// The tube data frame: the working area of the main window. The filter list
// of designators on the left, the five tabs of one designator on the right.
//
// (Skeleton: the interface the main window and the parametric search use.)

#include "datapack/Database.h"

#include <QFrame>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QListWidget;

class TframeTubedata : public QFrame {
    Q_OBJECT
public:
    // db holds the process-wide tables; it outlives the frame.
    TframeTubedata(datapack::TDatabase& db, QWidget* parent = nullptr);
    ~TframeTubedata() override;

    // The find dialog of the main window: returns the typed text, or
    // nothing when the user cancels.
    using TFindDialog = std::function<std::optional<QString>()>;
    void SetFindDialog(TFindDialog dialog) { FindDialog = std::move(dialog); }

    void FilterByPrefix(const QString& prefix);
    void FindByDesignator();
    void ShowDesignator(const QString& designator);
    // Columns of the ratings and short-data lists from the loaded headings.
    void AddListColumns();
    void DecodeBitmap(const QString& name, QImage& target) const;

    void lbFilterClick();

    QListWidget* lbFilter = nullptr;

private:
    datapack::TDatabase& Db;
    TFindDialog FindDialog;
};
