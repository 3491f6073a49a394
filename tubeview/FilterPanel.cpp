// SPDX-License-Identifier: GPL-3.0-or-later
#include "tubeview/FilterPanel.h"

#include "platform/HelpContext.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "tubeview/FilterList.h"
#include "tubeview/core/TypedName.h"
#include "tubeview/core/TubedataCore.h"
#include "tubeview/tabs/TabSupport.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace tubeview {

namespace {

using tabs::Text;
using tabs::TUpdateBracket;

constexpr int FilterHelp = 60; // the help topic of the filter as you type

QStringList Texts(const std::vector<std::string>& designators)
{
    QStringList texts;
    texts.reserve(int(designators.size()));
    for (const auto& d : designators)
        texts << Text(d);
    return texts;
}

} // namespace

// BuildControls must run before BuildMenu, because BuildMenu makes the list the menu's parent and
// the list exists only once BuildControls has created it.
TFilterPanel::TFilterPanel(TTubedataCore& core, QWidget* parent) : QWidget(parent), Core(core)
{
    setObjectName(QStringLiteral("pnlLeft"));
    BuildControls();
    BuildMenu();
}

TFilterPanel::~TFilterPanel() = default;

QListWidget* TFilterPanel::List() const
{
    return lbFilter;
}

// The column holds, from top to bottom, the header, the field, the suggestion line and the list.
// Only the list gets a stretch factor (1), so it takes the height that the fixed-height header and
// the other rows leave.
void TFilterPanel::BuildControls()
{
    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("layLeft"));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnlLeftTop = new tabs::TClickLabel(tr("Filter"), this);
    pnlLeftTop->setObjectName(QStringLiteral("pnlLeftTop"));
    pnlLeftTop->setFixedHeight(17);
    pnlLeftTop->setCursor(Qt::PointingHandCursor);
    pnlLeftTop->setToolTip(tr("Find by designator"));
    pnlLeftTop->setAlignment(Qt::AlignCenter);
    tabs::HeaderColours(pnlLeftTop);
    // The panel does not run the find itself; a click on the header only emits FindRequested for
    // the owner to handle.
    pnlLeftTop->OnClick = [this] { emit FindRequested(); };
    column->addWidget(pnlLeftTop);
    column->addSpacing(2);

    edtFilter = new QLineEdit(this);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    // Out of the tab chain: the window starts with the focus where it always
    // had it, and Ctrl+L or "/" (or a click) reach the field.
    edtFilter->setFocusPolicy(Qt::ClickFocus);
    edtFilter->setToolTip(tr("Filter as you type (Ctrl+L or /); Enter shows the first, Down goes into the list, "
                             "Esc brings back the list"));
    edtFilter->setPlaceholderText(tr("Type a designator"));
    edtFilter->setClearButtonEnabled(true);
    edtFilter->installEventFilter(this);
    ruzedo::SetHelpContext(edtFilter, FilterHelp);
    column->addWidget(edtFilter);
    // Every change of the text runs FilterAsYouType, including the clear that Escape makes and the
    // setText in SuggestionChosen. ForgetTyping blocks the field's signals so that its own clear
    // does not run it.
    connect(edtFilter, &QLineEdit::textChanged, this,
            [this](const QString& text) { ruzedo::Guarded([&] { FilterAsYouType(text); }, this); });
    // Both keys work anywhere in the main window; in a text field "/" is
    // typed, not taken (the field asks for printable keys first).
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_Slash)}) {
        // Each shortcut is parented on the panel and fires anywhere in its window. Selecting all
        // of the text lets the next keystroke replace the previous filter.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            edtFilter->setFocus(Qt::ShortcutFocusReason);
            edtFilter->selectAll();
        });
    }

    // "No tube named X. Did you mean ...": right under the field it answers,
    // where the eye is, rather than below the empty list.
    labSuggest = new QLabel(this);
    labSuggest->setObjectName(QStringLiteral("labSuggest"));
    labSuggest->setTextFormat(Qt::RichText);
    labSuggest->setWordWrap(true);
    labSuggest->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    labSuggest->setContentsMargins(3, 3, 3, 3);
    // The label stays hidden until SuggestWhenEmpty has a message, and HideSuggestion hides and
    // empties it again.
    labSuggest->hide();
    column->addWidget(labSuggest);
    // A link carries its designator percent-encoded: names hold spaces and brackets.
    connect(labSuggest, &QLabel::linkActivated, this,
            [this](const QString& link) { SuggestionChosen(QUrl::fromPercentEncoding(link.toUtf8())); });

    lbFilter = new TFilterList(this);
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    lbFilter->setContextMenuPolicy(Qt::CustomContextMenu);
    // Extended selection lets SelectedDesignators gather several rows, for example to add them all
    // to the comparison at once.
    lbFilter->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbFilter->setUniformItemSizes(true);
    // Rows keep the order they are given in: the find's order, a search's order, or the two typed
    // groups with the divider between them.
    lbFilter->setSortingEnabled(false);
    column->addWidget(lbFilter, 1);
    // Both the keyboard (through TFilterList) and clicks end in ChooseCurrent. Rows made current
    // from code, as in Select or ListByPrefix, emit nothing because no key was pressed.
    lbFilter->OnUserSelect = [this] { ChooseCurrent(); };
    // The divider between the two groups of the filter as you type cannot
    // be chosen, so a click on it shows nothing.
    connect(lbFilter, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item->flags() & Qt::ItemIsEnabled)
            ChooseCurrent();
    });
    connect(lbFilter, &QWidget::customContextMenuRequested, this, &TFilterPanel::Popup);
}

void TFilterPanel::BuildMenu()
{
    // The menu is parented on the list, which BuildControls has already created.
    popFilter = new QMenu(lbFilter);
    popFilter->setObjectName(QStringLiteral("popFilter"));
    AddToComparison1 = popFilter->addAction(tr("Add to comparison"));
    AddToComparison1->setObjectName(QStringLiteral("AddToComparison1"));
    // MenuPoint holds the right-click point only while Popup's exec runs, and this action fires
    // during that exec.
    connect(AddToComparison1, &QAction::triggered, this, [this] { AddToComparison(MenuPoint); });
    AddToMyTubes1 = popFilter->addAction(tr("Add to my tubes"));
    AddToMyTubes1->setObjectName(QStringLiteral("AddToMyTubes1"));
    connect(AddToMyTubes1, &QAction::triggered, this, [this] {
        // An empty PopupDesignator means the pointer was over no tube; Popup also disables this
        // action in that case.
        if (!PopupDesignator.isEmpty())
            emit AddToMyTubesRequested(PopupDesignator);
    });
    popFilter->addSeparator();
    SearchWeb1 = popFilter->addAction(tr(tabs::SearchWebText));
    SearchWeb1->setObjectName(QStringLiteral("SearchWeb1"));
    connect(SearchWeb1, &QAction::triggered, this, [this] { emit WebSearchRequested(PopupDesignator); });
}

// The filter is installed only on the field. Keys that FieldKey handles are swallowed, and every
// other key reaches the field.
bool TFilterPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtFilter && event->type() == QEvent::KeyPress && FieldKey(static_cast<QKeyEvent*>(event)))
        return true;
    // F1 on the filter field opens its topic; elsewhere the main window's
    // F1 (the contents) stays as it is.
    if (watched == edtFilter && tabs::OwnTopicKey(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TFilterPanel::ChooseCurrent()
{
    // With no current row, or with the divider current, the designator is empty and nothing is
    // emitted.
    const QString designator = CurrentDesignator();
    if (!designator.isEmpty())
        emit DesignatorChosen(designator);
}

QString TFilterPanel::CurrentDesignator() const
{
    const QListWidgetItem* item = lbFilter->currentItem();
    // The divider carries no flags, so it reads as no designator.
    return item != nullptr && (item->flags() & Qt::ItemIsEnabled) ? item->text() : QString();
}

// Only an exact, whole-text match counts, and the first of any duplicates wins. Making the row
// current emits no DesignatorChosen.
bool TFilterPanel::Select(const QString& designator)
{
    const auto listed = lbFilter->findItems(designator, Qt::MatchExactly);
    if (listed.isEmpty())
        return false;
    lbFilter->setCurrentItem(listed.first());
    lbFilter->scrollToItem(listed.first(), QAbstractItemView::PositionAtCenter);
    return true;
}

// The rows are walked in list order, so the result follows the display order, not the order in
// which the rows were picked.
QStringList TFilterPanel::SelectedDesignators() const
{
    QStringList designators;
    for (int row = 0; row < lbFilter->count(); ++row)
        if (lbFilter->item(row)->isSelected())
            designators << lbFilter->item(row)->text();
    return designators;
}

// The list's signals stay blocked during the whole refill, so clearing and adding rows cannot
// reach the item handlers.
void TFilterPanel::Fill(const QStringList& designators)
{
    const QSignalBlocker quiet(lbFilter);
    TUpdateBracket bracket(lbFilter);
    lbFilter->clear();
    lbFilter->addItems(designators);
}

// The field is emptied and its saved list dropped first. Otherwise, emptying the field later would
// bring back a list from before this one.
void TFilterPanel::ListByPrefix(const QString& prefix)
{
    ForgetTyping();
    HideSuggestion();
    ListedPrefix = prefix;
    {
        ruzedo::THourglass hourglass;
        Fill(Texts(FindTyped(Core, prefix.toStdString())));
    }
    // An empty result leaves no current row.
    if (lbFilter->count() > 0)
        lbFilter->setCurrentRow(0);
}

void TFilterPanel::ListFound(const QStringList& designators)
{
    ForgetTyping();
    HideSuggestion();
    // Found lists have no prefix, so Prefix() reports none for them.
    ListedPrefix.reset();
    Fill(designators);
}

bool TFilterPanel::FieldKey(QKeyEvent* key)
{
    switch (key->key()) {
    // Enter always takes the first row, even when another row is current. With an empty list the
    // key is still swallowed.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (lbFilter->count() > 0) {
            lbFilter->setCurrentRow(0);
            ChooseCurrent();
        }
        return true;
    case Qt::Key_Down:
        if (lbFilter->count() == 0)
            return true;
        // The first row becomes current only when the current row is not selected. A refill can
        // leave such a row, and going to row 0 then avoids choosing a stale one.
        lbFilter->setFocus(Qt::TabFocusReason);
        // The first row (a refill may leave a current row that is not
        // selected), unless the user has already chosen one.
        if (lbFilter->currentItem() == nullptr || !lbFilter->currentItem()->isSelected())
            lbFilter->setCurrentRow(0);
        ChooseCurrent();
        return true;
    case Qt::Key_Escape:
        // On an empty field, Escape is not consumed here and travels on as usual. Otherwise, the
        // clear empties the field, and FilterAsYouType then restores the list saved before typing.
        if (edtFilter->text().isEmpty())
            return false;
        edtFilter->clear();
        return true;
    default:
        return false;
    }
}

// For example, suppose the list held 40 rows with row 7 current. The first typed letter saves
// those rows, and clearing the field refills all 40 and silently makes row 7 current again.
void TFilterPanel::FilterAsYouType(const QString& text)
{
    if (text.isEmpty()) {
        HideSuggestion();
        if (!BeforeTyping)
            return;
        // The snapshot is moved out and dropped before the refill. A second empty text then finds
        // nothing to restore and only hides the suggestion.
        const TListBefore before = std::move(*BeforeTyping);
        BeforeTyping.reset();
        Fill(before.Items);
        // Row is -1 when nothing was current; rows outside the refilled list are not restored.
        if (before.Row >= 0 && before.Row < lbFilter->count()) {
            const QSignalBlocker quiet(lbFilter);
            lbFilter->setCurrentRow(before.Row);
        }
        return;
    }
    // Only the first keystroke saves the list. Later keystrokes keep the original list as the one
    // to restore, not an already filtered one.
    if (!BeforeTyping) {
        TListBefore before;
        for (int i = 0; i < lbFilter->count(); ++i)
            before.Items << lbFilter->item(i)->text();
        before.Row = lbFilter->currentRow();
        BeforeTyping = std::move(before);
    }
    const auto hits = FilterTyped(Core, text.toStdString());
    const QSignalBlocker quiet(lbFilter);
    TUpdateBracket bracket(lbFilter);
    lbFilter->clear();
    lbFilter->addItems(Texts(hits.Beginning));
    // The divider appears only when both groups have rows; with a single group there is nothing to
    // separate.
    if (!hits.Beginning.empty() && !hits.Containing.empty()) {
        auto* divider = new QListWidgetItem(tr("\u2014 further in \u2014"));
        // With no flags the divider cannot be selected or enabled. CurrentDesignator, the click
        // handler, Popup and AddToComparison all skip it for that reason.
        divider->setFlags(Qt::NoItemFlags);
        divider->setTextAlignment(Qt::AlignCenter);
        divider->setForeground(QColor(96, 96, 96));
        QFont italic = lbFilter->font();
        italic.setItalic(true);
        divider->setFont(italic);
        divider->setToolTip(tr("Below: the designators that hold the typed text further in"));
        lbFilter->addItem(divider);
    }
    lbFilter->addItems(Texts(hits.Containing));
    // The message is decided from the final row count, which includes the divider, though the
    // divider appears only alongside real rows.
    SuggestWhenEmpty(text);
}

void TFilterPanel::HideSuggestion()
{
    labSuggest->hide();
    labSuggest->clear();
}

void TFilterPanel::SuggestWhenEmpty(const QString& typed)
{
    // A list with any rows, or no typed text, means there is nothing to suggest.
    if (lbFilter->count() > 0 || typed.isEmpty()) {
        HideSuggestion();
        return;
    }
    // The label shows rich text, so the name is HTML-escaped before it is inserted.
    QString text = tr("No tube named %1.").arg(Text(tubeview::NameForMessage(typed.toStdString())).toHtmlEscaped());
    const auto suggestions = SuggestTyped(Core, typed.toStdString());
    if (!suggestions.empty()) {
        // Each name a link of its own; the reasons as SuggestionList words them.
        QStringList names;
        for (const auto& suggestion : suggestions) {
            const QString name = Text(suggestion.Designator);
            // The text SuggestionList gives for this one suggestion begins with the name. Its
            // remainder, from the name's length on, follows the link as plain text; for a name "X"
            // and a text "X tail", the link shows X and " tail" follows it.
            const QString plain = Text(SuggestionList({suggestion}));
            // The href holds the percent-encoded name, which the label's linkActivated handler
            // decodes back.
            names << QStringLiteral("<a href=\"%1\">%2</a>%3")
                         .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)), name.toHtmlEscaped(),
                              plain.mid(name.size()).toHtmlEscaped());
        }
        text += QLatin1Char(' ') + tr("Did you mean: %1?").arg(names.join(QStringLiteral(", ")));
    }
    labSuggest->setText(text);
    labSuggest->show();
}

// The name goes into the field, as if typed, so the list is what that name
// lists and the field says what it is; the tube is shown.
void TFilterPanel::SuggestionChosen(const QString& designator)
{
    // setText runs FilterAsYouType, so the list shows what the name lists. Select then makes its
    // row current, and the choice is emitted even when Select finds no row.
    ruzedo::Guarded([&] {
        edtFilter->setText(designator);
        Select(designator);
        emit DesignatorChosen(designator);
    }, this);
}

// Dropping the snapshot means a later empty field restores nothing. Blocking the field's signals
// keeps the clear from running FilterAsYouType and refilling the list.
void TFilterPanel::ForgetTyping()
{
    BeforeTyping.reset();
    if (!edtFilter->text().isEmpty()) {
        const QSignalBlocker quiet(edtFilter);
        edtFilter->clear();
    }
}

void TFilterPanel::Popup(const QPoint& at)
{
    // The divider between the groups of the filter as you type is no tube.
    const QListWidgetItem* item = lbFilter->itemAt(at);
    if (item != nullptr && !(item->flags() & Qt::ItemIsEnabled))
        item = nullptr;
    PopupDesignator = item != nullptr ? item->text() : QString();
    // "Add to comparison" stays usable over an empty spot as long as some rows are selected.
    AddToComparison1->setEnabled(!SelectedDesignators().isEmpty() || item != nullptr);
    SearchWeb1->setEnabled(item != nullptr);
    AddToMyTubes1->setEnabled(item != nullptr);
    MenuPoint = at;
    // exec blocks until the menu closes. The actions fire inside it, before MenuPoint returns to
    // (-1, -1).
    popFilter->exec(lbFilter->viewport()->mapToGlobal(at));
    MenuPoint = QPoint(-1, -1);
}

void TFilterPanel::AddToComparison(const QPoint& at)
{
    // A selection takes precedence over the row at the point. With no selection and no enabled row
    // at the point, nothing is emitted.
    QStringList designators = SelectedDesignators();
    if (designators.isEmpty())
        if (const QListWidgetItem* item = lbFilter->itemAt(at); item && (item->flags() & Qt::ItemIsEnabled))
            designators << item->text();
    if (!designators.isEmpty())
        emit AddToComparisonRequested(designators);
}

} // namespace tubeview
