// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The left side of the tube data frame: the "Filter" header (the find
// command), the filter field with its "did you mean" line beside it, and
// the filter list with its menu. It lists; the frame shows. A row the user
// chooses (a click, the keyboard, Enter or Down in the field, a suggested
// name) comes out as DesignatorChosen; the frame's own entry points (find,
// start-up, search results, a pinout) list here and then show. Typed names
// are read through tubeview/core/TypedName, so a Cyrillic 6Н2П lists 6N2P.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;

namespace tubeview {

class TTubedataCore;
class TFilterList;
namespace tabs {
class TClickLabel;
}

class TFilterPanel : public QWidget {
    Q_OBJECT
public:
    // core outlives the panel.
    TFilterPanel(TTubedataCore& core, QWidget* parent = nullptr);
    ~TFilterPanel() override;

    QListWidget* List() const;
    QLineEdit* Field() const { return edtFilter; }

    // Lists what the find command lists for prefix (a search key, or a name
    // with Cyrillic letters as typed) and remembers it as the prefix; the
    // first row becomes current. Throws.
    void ListByPrefix(const QString& prefix);
    // Lists designators found elsewhere (a search, a pinout), in their order.
    void ListFound(const QStringList& designators);
    // The filter as you type (see TframeTubedata::FilterAsYouType).
    void FilterAsYouType(const QString& text);
    // After a find: the "did you mean" line when nothing was listed.
    void SuggestWhenEmpty(const QString& typed);
    // The current row's designator; empty when none.
    QString CurrentDesignator() const;
    // Makes designator's row current (selected and scrolled to); false when
    // it is not listed.
    bool Select(const QString& designator);
    QStringList SelectedDesignators() const;
    std::optional<QString> Prefix() const { return ListedPrefix; }

    // The filter list's menu at a point of its viewport (modal).
    void Popup(const QPoint& at);
    // "Add to comparison": the selection, else the row at the point.
    void AddToComparison(const QPoint& at);

signals:
    void DesignatorChosen(const QString& designator);
    void FindRequested(); // a click on the header
    void AddToComparisonRequested(const QStringList& designators);
    void AddToMyTubesRequested(const QString& designator);
    void WebSearchRequested(const QString& designator);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTubedataCore& Core;
    tabs::TClickLabel* pnlLeftTop = nullptr;
    QLineEdit* edtFilter = nullptr;
    QLabel* labSuggest = nullptr;
    TFilterList* lbFilter = nullptr;
    QMenu* popFilter = nullptr;
    QAction *AddToComparison1 = nullptr, *AddToMyTubes1 = nullptr, *SearchWeb1 = nullptr;
    QString PopupDesignator;
    QPoint MenuPoint{-1, -1};
    std::optional<QString> ListedPrefix;
    struct TListBefore {
        QStringList Items;
        int Row = -1;
    };
    std::optional<TListBefore> BeforeTyping;

    void BuildControls();
    void BuildMenu();
    void Fill(const QStringList& designators);
    void ChooseCurrent();
    bool FieldKey(QKeyEvent* key);
    void SuggestionChosen(const QString& designator);
    void HideSuggestion();
    // The list is refilled from elsewhere: the typed text no longer applies.
    void ForgetTyping();
};

} // namespace tubeview
