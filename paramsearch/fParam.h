// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parametric search window: collects up to 13 criteria and a pinout
// choice, runs the query model (paramsearch/core) over the whole database,
// lists the matching tubes in a sortable list, and tells the main window:
// DesignatorsFound after a run (they replace its filter list), and
// ShowDesignatorRequested when a row is chosen (its tube data frame shows
// it). The window knows nothing of the frame; the shell wires the two.
//
// The run happens inside the Find button's event. Pending events run at
// its start and after every 100th designator, so Stop, the animation and
// repainting stay alive; the criteria are read from the controls as the run
// goes on, the tolerance once at its start.

#include "paramsearch/core/QueryModel.h"

#include "datapack/Database.h"

#include <QColor>
#include <QDialog>
#include <QPersistentModelIndex>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QItemSelection;
class QLineEdit;
class QMenu;
class QPushButton;
class QSettings;

namespace Ui {
class TfrmOrvaParam;
}

namespace paramsearch {
class TResultModel;
}

class TfrmOrvaParam : public QDialog {
    Q_OBJECT
public:
    // db holds the process-wide tables, loaded.
    explicit TfrmOrvaParam(datapack::TDatabase& db, QWidget* parent = nullptr);
    ~TfrmOrvaParam() override;

    // Event handlers.
    void FormCreate();
    void FormActivate();
    void FormResize();
    void comVhStyleChange();
    void btnFindClick();
    void btnStopClick();
    void comBasingClick();
    void comPinoutClick();
    void lvwResultsSelectItem(const QItemSelection& selected, const QItemSelection& deselected);
    void lvwResultsColumnClick(int column);

    // Window operations.
    void UpdateEnabling();
    void ClearResults();
    void ShowResults();
    // The comparisons of the result sort: n < 0 compares the rows' first
    // texts, else their texts in sub-column n (column n + 1).
    static int SortByText(const QStringList& a, const QStringList& b, int n);
    static int SortByValue(const QStringList& a, const QStringList& b, int n);

    // Background of a control by its enabled state: disabled in the
    // window's button-face colour, enabled in the window (edit) colour.
    static QColor EnabledColours(bool enabled);

    bool Running() const { return IsRunning; }
    // The pixel width of a result column; 0 for a hidden one.
    int ColumnWidth(int column) const;
    paramsearch::TParamSearch& Search() { return *Query; }

    // Export, copy and the comparison (see the end of fParam.cpp).
    // The results as CSV (paramsearch::ResultsCsv: the shown columns in
    // the shown order, the rows in the shown order), written whole or not
    // at all. Throws "Cannot write PATH: REASON".
    void ExportResults(const QString& path) const;
    // "Export...": the save dialog, then ExportResults; errors are shown.
    void btnExportClick();
    // The designator of the selected result row, or else of the row at
    // the given index.
    void popResultsAddToComparison(const QModelIndex& at);
    // The criteria, the tolerance, blanks and the pinout choice.
    void SaveSettings(QSettings& settings) const;
    void LoadSettings(const QSettings& settings);
    const paramsearch::TParamSearch& Search() const { return *Query; }

signals:
    // The designators of a run, in the list's order.
    void DesignatorsFound(const QStringList& designators);
    // A result row was chosen: show its tube. Connected directly, so an
    // error of the showing reaches the handler that chose the row.
    void ShowDesignatorRequested(const QString& designator);
    // ... and after it was shown.
    void DesignatorShown(const QString& designator);
    // "Add to comparison" in the result list's menu.
    void AddToComparisonRequested(const QStringList& designators);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void reject() override;

private:
    class TControls;
    class TObserver;

    void BuildControls();
    void SetColour(QWidget* control, bool enabled);
    void RunSearch();
    int ExportTop() const;
    void BuildExportAndCopy();
    void UpdateExportEnabling();

    std::unique_ptr<Ui::TfrmOrvaParam> ui;
    // Per criterion, in the order of paramsearch::QueryParms: the style
    // list (comVhStyle ...) and the value field (edtVh ...).
    std::array<QComboBox*, paramsearch::QueryParmCount> StyleCombos{};
    std::array<QLineEdit*, paramsearch::QueryParmCount> ValueEdits{};
    datapack::TDatabase& Db;
    std::unique_ptr<paramsearch::TParamSearch> Query;
    paramsearch::TResultModel* Results = nullptr;
    bool IsRunning = false;
    bool CloseAfterRun = false;
    QPushButton* btnExport = nullptr;
    // The kind of tube, below the operating data criteria ("Any" first).
    QComboBox* comKind = nullptr;
    void BuildKindChoice();
    void DescribeBases();
    QMenu* popResults = nullptr;
    QPersistentModelIndex MenuRow; // the row under the context menu
};
