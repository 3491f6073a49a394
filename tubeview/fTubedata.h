// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tube data frame: the working area of the main window. The filter
// panel on the left (tubeview/FilterPanel: the find header, the filter field
// and the list of designators), the tabs of one designator on the right.
//
// The headless core (tubeview/core) computes what is listed and shown. Each
// tab is a class of its own (tubeview/tabs) that fills itself from the core
// and keeps its lamp; the frame lists the tabs, routes the designator shown
// to them in order and their requests (another tube, a pinout's tubes, a web
// search) back, so that an error leaves the tabs as far filled as the steps
// before it got. Public members that throw are for
// callers that are themselves inside a guarded event handler; the handlers
// here (the names ending in Click, DblClick, Popup) catch and show errors.

#include "datapack/Database.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QSplitter;
class QTabWidget;
class QWidget;

namespace tubeview {
class TFilterPanel;
class TTubedataCore;
class TTubeTab;
} // namespace tubeview

namespace Ui {
class TframeTubedata;
}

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

    // Selects the first designator of the filter list and shows it; false
    // (and nothing done) when the list is empty. Throws like ShowDesignator.
    bool ShowFirstListed();
    // Lists every designator whose search key begins with prefix (a search
    // key itself, or a name with Cyrillic letters as typed, read as
    // tubeview/core/TypedName reads it), then selects and shows the first.
    // Throws.
    void FilterByPrefix(const QString& prefix);
    // The find command: the find dialog, then FilterByPrefix. Throws.
    void FindByDesignator();
    // Fills the five tabs and their lamps. Throws; what the steps before
    // the error wrote stays.
    void ShowDesignator(const QString& designator);
    // Puts designators found elsewhere (the parametric search) in the
    // filter list, in their order; the selection and the tube shown stay.
    void ShowFound(const QStringList& designators);
    // The filter as you type: lists the designators whose search key begins
    // with text's key, then those that hold it further in, below a divider
    // row that cannot be chosen. The empty text brings back the list as it
    // was before the typing began; the tube shown stays.
    void FilterAsYouType(const QString& text);
    // Opens a web search for designator's data sheets, made from the
    // template in the user's settings. A template that is not an http or
    // https address, or a browser that does not start, gives a message.
    void SearchWebForDatasheets(const QString& designator);
    // Columns of the ratings and short-data lists from the loaded headings.
    void AddListColumns();
    // The named picture of the pack as a two-colour image, black on white;
    // a name the pack lacks leaves target as it was. Throws on a damaged
    // picture.
    void DecodeBitmap(const QString& name, QImage& target) const;

    // The comparison, copying and what is remembered (see the end of
    // fTubedata.cpp).
    // The designators selected in the filter list, in its order.
    QStringList SelectedDesignators() const;
    // The designator shown last; empty before the first.
    QString ShownDesignator() const { return Shown; }
    // The prefix the filter list was filled with (Find by designator and
    // start-up; empty lists every tube); nothing when another list (a
    // search, a pinout) replaced it since.
    std::optional<QString> FilterPrefix() const;
    QByteArray SplitterState() const;
    void RestoreSplitterState(const QByteArray& state);
    // Lists by prefix and shows tube when the pack has it, selected in the
    // list (the list of every tube when prefix's lacks it), else the first
    // listed. Throws.
    void RestoreView(const QString& prefix, const QString& tube);
    // The filter list's "Add to comparison": its selected designators, or
    // the one under the mouse when none is selected.
    void popFilterAddToComparison(const QPoint& at);

    // The user's own tubes, as the shell sees them: the line over the tabs
    // for the tube shown ("In your stock: 4 (one matched pair)", empty for
    // none) and the types the user has (for "Only my tubes" under "Fits
    // the same socket"). Not set: no line and no check box.
    using TStockLine = std::function<QString(const QString& designator)>;
    using TOwnedTypes = std::function<QStringList()>;
    void SetStock(TStockLine line, TOwnedTypes owned);
    // The stock has changed: the line and the fits list again, for the
    // tube shown.
    void RefreshStock();
    // The line over the tabs as shown; empty when hidden.
    QString StockText() const;

    // Event handlers.
    void lbFilterClick();
    void pnlLeftTopClick();
    void labMoreBasingClick(); // the pinout search
    void lvwSubsClick();
    void lvwSheetsDblClick();
    void popSheetsPopup();
    void popFilterPopup(const QPoint& at);

    // The lamps of the first five tabs, in tab order (a tab added later has
    // its lamp by its index).
    enum TLed { LedPinout, LedSubs, LedRatings, LedShort, LedSheets, LedCount };
    // -1 before the first designator, 0 dark (no data), 1 lit (data).
    int LedImage(TLed led) const;

    // What the tabs show: the pictures of the pinout tab and whether the
    // lists hold rows (also when their fill stopped part way), copied from
    // the tabs after each ShowDesignator, for the shell and the tests; the
    // controls are the tabs' own (the tests find them by object name).
    // The pictures of imgPinout and imgSchematic.
    QImage PinoutPicture;
    QImage SchematicPicture;

    bool HasSubs = false, HasRatings = false, HasShort = false, HasSheets = false;

signals:
    // "Add to comparison" in the filter list's menu.
    void AddToComparisonRequested(const QStringList& designators);
    // "Add to my tubes" in the filter list's menu.
    void AddToMyTubesRequested(const QString& designator);
    // A designator is being shown (before its tabs fill), for the windows
    // that follow the tube shown.
    void DesignatorShown(const QString& designator);
    // The Short data tab's link to the plate curves of the tube shown.
    void CurvesRequested(const QString& designator);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TframeTubedata> ui;

    // The tabs in their order, and the lamp above each.
    std::vector<tubeview::TTubeTab*> Tabs;
    std::vector<QLabel*> imgLeds;

    tubeview::TFilterPanel* Filter = nullptr;
    QString Shown;
    QLabel* labStock = nullptr;
    TStockLine StockLine;
    void BuildStockLine();
    void ShowStockLine();

    // Puts tab after the others, with its lamp, and routes its requests.
    void AddTab(tubeview::TTubeTab* tab);
    template <typename T>
    T* TabOf() const;
    // The tubes sharing a pinout, from the pinout tab's link.
    void ListPinout(const QString& basingName);
    void PlaceLeds();
    void CopyTabState();

    datapack::TDatabase& Db;
    std::unique_ptr<tubeview::TTubedataCore> Core;
    TFindDialog FindDialog;
    std::array<QPixmap, 2> ilsLeds;
};
