// SPDX-License-Identifier: GPL-3.0-or-later
#include "fTubedata.h"
#include "ui_fTubedata.h"

#include "platform/HelpContext.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/UserSettings.h"
#include "datapack/TextHelpers.h"
#include "tubeview/FilterList.h"
#include "tubeview/core/Suggest.h"
#include "tubeview/core/TubedataCore.h"
#include "tubeview/tabs/PinoutTab.h"
#include "tubeview/tabs/SheetsTab.h"
#include "tubeview/tabs/SubstitutesTab.h"
#include "tubeview/tabs/TabSupport.h"
#include "tubeview/tabs/ValueListTab.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using tubeview::tabs::Text;
using tubeview::tabs::TUpdateBracket;

const char* const EmptyFindText = "To find by designator, you must type in at least one character";
const char* const BadTemplateText =
    "The web search address in the settings is not an http or https address with {designator} in it, "
    "so it was not opened:\n%1\n\nThe settings file is %2.";

constexpr int FilterHelp = 60; // the help topic of the filter as you type

// Where the lamps stand until the tab bar is laid out; a tab past these
// gets the next place to the right.
constexpr int LedPositions[] = {16, 66, 123, 177, 252};
constexpr int LedStep = 60;

int LedPosition(int tab)
{
    constexpr int known = int(std::size(LedPositions));
    return tab < known ? LedPositions[tab] : LedPositions[known - 1] + (tab - known + 1) * LedStep;
}

QPixmap Lamp(const QColor& colour)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4.5, 4, 3.5, 3.5));
    return pm;
}

// The grey headers above the two sides.
void HeaderColours(QLabel* label)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
}

} // namespace

TframeTubedata::TframeTubedata(datapack::TDatabase& db, QWidget* parent)
    : QFrame(parent), Db(db), Core(std::make_unique<tubeview::TTubedataCore>(db))
{
    ui = std::make_unique<Ui::TframeTubedata>();
    ui->setupUi(this);
    // 11-pixel text; the face comes from the window the frame sits in.
    QFont small;
    small.setPixelSize(11);
    setFont(small);

    ilsLeds[0] = Lamp(QColor(0, 132, 0));
    ilsLeds[1] = Lamp(QColor(0, 255, 0));

    // Left: the filter list.
    HeaderColours(ui->pnlLeftTop);
    ui->pnlLeftTop->OnClick = [this] { pnlLeftTopClick(); };
    BuildFilterField();
    BuildSuggestion();
    ui->lbFilter->OnUserSelect = [this] { lbFilterClick(); };
    // The divider between the two groups of the filter as you type cannot
    // be chosen, so a click on it shows nothing.
    connect(ui->lbFilter, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item->flags() & Qt::ItemIsEnabled)
            lbFilterClick();
    });
    popFilter = new QMenu(ui->lbFilter);
    popFilter->setObjectName(QStringLiteral("popFilter"));
    SearchWeb1 = popFilter->addAction(tr(tubeview::tabs::SearchWebText));
    SearchWeb1->setObjectName(QStringLiteral("SearchWeb1"));
    connect(SearchWeb1, &QAction::triggered, this, [this] {
        ruzedo::Guarded([&] { SearchWebForDatasheets(PopupDesignator); }, this);
    });
    connect(ui->lbFilter, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ruzedo::Guarded([&] { popFilterPopup(at); }, this);
    });

    // Right: the header, the lamps and the tabs.
    HeaderColours(ui->pnlRightTop);
    QFont typeFont(QStringLiteral("Arial"));
    typeFont.setPixelSize(15);
    typeFont.setBold(true);
    ui->labType->setFont(typeFont);
    ui->pnlLed->installEventFilter(this);
    ui->pgeData->tabBar()->installEventFilter(this);

    // The tabs, in their order: a new tab is one more line here.
    AddTab(new tubeview::TPinoutTab(Db, *Core, ui->pgeData));
    AddTab(new tubeview::TSubstitutesTab(Db, *Core, ui->pgeData));
    AddTab(new tubeview::TRatingsTab(Db, *Core, ui->pgeData));
    AddTab(new tubeview::TShortDataTab(Db, *Core, ui->pgeData));
    AddTab(new tubeview::TSheetsTab(Db, *Core, ui->pgeData));
    ui->pgeData->setCurrentIndex(0);

    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({100, 600});

    BuildComparison();
    BuildStockLine();
}

TframeTubedata::~TframeTubedata() = default;

void TframeTubedata::AddTab(tubeview::TTubeTab* tab)
{
    const int index = int(Tabs.size());
    Tabs.push_back(tab);
    auto* lamp = new QLabel(ui->pnlLed);
    lamp->setObjectName(QLatin1String(tab->LampName()));
    lamp->setGeometry(LedPosition(index), 2, 16, 16);
    lamp->setToolTip(tab->LampTip());
    lamp->show();
    imgLeds.push_back(lamp);
    connect(tab, &tubeview::TTubeTab::LampChanged, this,
            [this, lamp](int state) { lamp->setPixmap(ilsLeds[std::size_t(state)]); });
    connect(tab, &tubeview::TTubeTab::ShowDesignatorRequested, this,
            [this](const QString& designator) { ruzedo::Guarded([&] { ShowDesignator(designator); }, this); });
    connect(tab, &tubeview::TTubeTab::PinoutListRequested, this, &TframeTubedata::ListPinout);
    connect(tab, &tubeview::TTubeTab::WebSearchRequested, this,
            [this] { ruzedo::Guarded([&] { SearchWebForDatasheets(Shown); }, this); });
    connect(tab, &tubeview::TTubeTab::AddToComparisonRequested, this, &TframeTubedata::AddToComparisonRequested);
    connect(tab, &tubeview::TTubeTab::CurvesRequested, this, [this] { emit CurvesRequested(Shown); });
    ui->pgeData->addTab(tab, tab->Caption());
}

template <typename T>
T* TframeTubedata::TabOf() const
{
    for (auto* tab : Tabs)
        if (auto* found = qobject_cast<T*>(tab))
            return found;
    return nullptr;
}

int TframeTubedata::LedImage(TLed led) const
{
    return Tabs[std::size_t(led)]->Lamp();
}

bool TframeTubedata::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edtFilter && event->type() == QEvent::KeyPress && FilterFieldKey(static_cast<QKeyEvent*>(event)))
        return true;
    // F1 on the filter field opens its topic; elsewhere the main window's
    // F1 (the contents) stays as it is.
    if (watched == ui->edtFilter && tubeview::tabs::OwnTopicKey(watched, event))
        return true;
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        if (watched == ui->pnlLed || watched == ui->pgeData->tabBar())
            PlaceLeds();
    }
    return QFrame::eventFilter(watched, event);
}

// Each lamp stands above the middle of its tab; ui->labType takes the rest of
// the panel up to its right edge.
void TframeTubedata::PlaceLeds()
{
    if (ui->pgeData == nullptr || ui->labType == nullptr) // still being built
        return;
    auto* bar = ui->pgeData->tabBar();
    int right = 0;
    for (int i = 0; i < int(imgLeds.size()); ++i) {
        int x = LedPosition(i);
        if (bar->isVisible() && i < bar->count() && bar->tabRect(i).width() > 0) {
            const QPoint centre = bar->mapTo(this, bar->tabRect(i).center());
            x = ui->pnlLed->mapFrom(this, centre).x() - 8;
        }
        imgLeds[std::size_t(i)]->move(x, 2);
        right = std::max(right, x + 16);
    }
    const int left = right + 8;
    ui->labType->setGeometry(left, 1, std::max(0, ui->pnlLed->width() - left - 6), 18);
}

void TframeTubedata::AddListColumns()
{
    for (auto* tab : Tabs)
        tab->AddColumns();
}

void TframeTubedata::DecodeBitmap(const QString& name, QImage& target) const
{
    tubeview::tabs::DecodePicture(Db, name, target);
}

// ---- The filter list ---------------------------------------------------------

void TframeTubedata::ShowFound(const QStringList& designators)
{
    ForgetTyping();
    HideSuggestion();
    Prefix.reset();
    const QSignalBlocker quiet(ui->lbFilter);
    ui->lbFilter->setUpdatesEnabled(false);
    ui->lbFilter->clear();
    ui->lbFilter->addItems(designators);
    ui->lbFilter->setUpdatesEnabled(true);
}

void TframeTubedata::FilterByPrefix(const QString& prefix)
{
    ForgetTyping();
    HideSuggestion();
    Prefix = prefix;
    {
        ruzedo::THourglass hourglass;
        TUpdateBracket bracket(ui->lbFilter);
        ui->lbFilter->clear();
        QStringList texts;
        for (const auto& text : Core->FilterByPrefix(prefix.toStdString()))
            texts << Text(text);
        ui->lbFilter->addItems(texts);
    }
    if (ui->lbFilter->count() > 0) {
        ui->lbFilter->setCurrentRow(0);
        ShowDesignator(ui->lbFilter->item(0)->text());
    }
}

void TframeTubedata::FindByDesignator()
{
    if (!FindDialog)
        return;
    const auto typed = FindDialog();
    if (!typed)
        return;
    // The test is on the typed text: punctuation alone lists everything.
    if (typed->isEmpty()) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Information, tr(EmptyFindText), this);
        return;
    }
    FilterByPrefix(Text(datapack::SearchKey(typed->toStdString())));
    SuggestWhenEmpty(*typed);
}

bool TframeTubedata::ShowFirstListed()
{
    if (ui->lbFilter->count() == 0)
        return false;
    ui->lbFilter->setCurrentRow(0);
    lbFilterClick();
    return true;
}

void TframeTubedata::lbFilterClick()
{
    ruzedo::Guarded([&] {
        const int row = ui->lbFilter->currentRow();
        if (row >= 0)
            ShowDesignator(ui->lbFilter->item(row)->text());
    }, this);
}

void TframeTubedata::pnlLeftTopClick()
{
    ruzedo::Guarded([&] { FindByDesignator(); }, this);
}

void TframeTubedata::labMoreBasingClick()
{
    TabOf<tubeview::TPinoutTab>()->labMoreBasingClick();
}

void TframeTubedata::ListPinout(const QString& basingName)
{
    ruzedo::Guarded([&] {
        ruzedo::THourglass hourglass;
        ForgetTyping();
        HideSuggestion();
        Prefix.reset();
        ui->lbFilter->clear();
        QStringList texts;
        for (const auto& text : Core->PinoutSearch(basingName.toStdString()))
            texts << Text(text);
        ui->lbFilter->addItems(texts);
    }, this);
}

// ---- One designator ------------------------------------------------------------

void TframeTubedata::ShowDesignator(const QString& designator)
{
    ruzedo::THourglass hourglass;
    ui->labType->setText(designator);
    Shown = designator;
    emit DesignatorShown(designator);
    // What the tabs hold is copied out however far the fill gets.
    struct TCopyBack {
        TframeTubedata* Frame;
        ~TCopyBack() { Frame->CopyTabState(); }
    } copyBack{this};
    ShowStockLine();
    tubeview::TShownTube tube(*Core, designator);
    for (auto* tab : Tabs)
        tab->Fill(tube);
    for (auto* led : imgLeds)
        led->update();
}

void TframeTubedata::CopyTabState()
{
    const auto* pinout = TabOf<tubeview::TPinoutTab>();
    PinoutPicture = pinout->PinoutPicture();
    SchematicPicture = pinout->SchematicPicture();
    HasSubs = Tabs[LedSubs]->HasData();
    HasRatings = Tabs[LedRatings]->HasData();
    HasShort = Tabs[LedShort]->HasData();
    HasSheets = Tabs[LedSheets]->HasData();
}

// ---- Substitutes and data sheets ---------------------------------------------

void TframeTubedata::lvwSubsClick()
{
    TabOf<tubeview::TSubstitutesTab>()->lvwSubsClick();
}

void TframeTubedata::lvwSheetsDblClick()
{
    TabOf<tubeview::TSheetsTab>()->lvwSheetsDblClick();
}

void TframeTubedata::popSheetsPopup()
{
    TabOf<tubeview::TSheetsTab>()->popSheetsPopup(!Shown.isEmpty());
}

// ---- Additions: the filter as you type, the name, the web search ----------------

void TframeTubedata::BuildFilterField()
{
    ui->edtFilter->installEventFilter(this);
    // Out of the tab chain: the window starts with the focus where it always
    // had it, and Ctrl+L or "/" (or a click) reach the field.
    ui->edtFilter->setFocusPolicy(Qt::ClickFocus);
    ruzedo::SetHelpContext(ui->edtFilter, FilterHelp);
    connect(ui->edtFilter, &QLineEdit::textChanged, this,
            [this](const QString& text) { ruzedo::Guarded([&] { FilterAsYouType(text); }, this); });
    // Both keys work anywhere in the main window; in a text field "/" is
    // typed, not taken (the field asks for printable keys first).
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_Slash)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            ui->edtFilter->setFocus(Qt::ShortcutFocusReason);
            ui->edtFilter->selectAll();
        });
    }
}

bool TframeTubedata::FilterFieldKey(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ShowFirstListed();
        return true;
    case Qt::Key_Down:
        if (ui->lbFilter->count() == 0)
            return true;
        ui->lbFilter->setFocus(Qt::TabFocusReason);
        // The first row (a refill may leave a current row that is not
        // selected), unless the user has already chosen one.
        if (ui->lbFilter->currentItem() == nullptr || !ui->lbFilter->currentItem()->isSelected())
            ui->lbFilter->setCurrentRow(0);
        lbFilterClick();
        return true;
    case Qt::Key_Escape:
        if (ui->edtFilter->text().isEmpty())
            return false;
        ui->edtFilter->clear();
        return true;
    default:
        return false;
    }
}

void TframeTubedata::FilterAsYouType(const QString& text)
{
    if (text.isEmpty()) {
        HideSuggestion();
        if (!BeforeTyping)
            return;
        const TListBefore before = std::move(*BeforeTyping);
        BeforeTyping.reset();
        const QSignalBlocker quiet(ui->lbFilter);
        TUpdateBracket bracket(ui->lbFilter);
        ui->lbFilter->clear();
        ui->lbFilter->addItems(before.Items);
        if (before.Row >= 0 && before.Row < ui->lbFilter->count())
            ui->lbFilter->setCurrentRow(before.Row);
        return;
    }
    if (!BeforeTyping) {
        TListBefore before;
        for (int i = 0; i < ui->lbFilter->count(); ++i)
            before.Items << ui->lbFilter->item(i)->text();
        before.Row = ui->lbFilter->currentRow();
        BeforeTyping = std::move(before);
    }
    const auto hits = Core->FilterByText(datapack::SearchKey(text.toStdString()));
    const QSignalBlocker quiet(ui->lbFilter);
    TUpdateBracket bracket(ui->lbFilter);
    ui->lbFilter->clear();
    QStringList texts;
    for (const auto& designator : hits.Beginning)
        texts << Text(designator);
    ui->lbFilter->addItems(texts);
    if (!hits.Beginning.empty() && !hits.Containing.empty()) {
        auto* divider = new QListWidgetItem(tr("\u2014 further in \u2014"));
        divider->setFlags(Qt::NoItemFlags);
        divider->setTextAlignment(Qt::AlignCenter);
        divider->setForeground(QColor(96, 96, 96));
        QFont italic = ui->lbFilter->font();
        italic.setItalic(true);
        divider->setFont(italic);
        divider->setToolTip(tr("Below: the designators that hold the typed text further in"));
        ui->lbFilter->addItem(divider);
    }
    texts.clear();
    for (const auto& designator : hits.Containing)
        texts << Text(designator);
    ui->lbFilter->addItems(texts);
    SuggestWhenEmpty(text);
}

void TframeTubedata::BuildSuggestion()
{
    labSuggest = new QLabel(ui->pnlLeft);
    labSuggest->setObjectName(QStringLiteral("labSuggest"));
    labSuggest->setTextFormat(Qt::RichText);
    labSuggest->setWordWrap(true);
    labSuggest->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    labSuggest->setContentsMargins(3, 3, 3, 3);
    labSuggest->hide();
    ui->layLeft->insertWidget(ui->layLeft->indexOf(ui->lbFilter) + 1, labSuggest);
    // A link carries its designator percent-encoded: names hold spaces and brackets.
    connect(labSuggest, &QLabel::linkActivated, this, [this](const QString& link) {
        ruzedo::Guarded([&] { ShowDesignator(QUrl::fromPercentEncoding(link.toUtf8())); }, this);
    });
}

void TframeTubedata::HideSuggestion()
{
    if (labSuggest != nullptr) {
        labSuggest->hide();
        labSuggest->clear();
    }
}

void TframeTubedata::SuggestWhenEmpty(const QString& typed)
{
    if (ui->lbFilter->count() > 0 || typed.isEmpty()) {
        HideSuggestion();
        return;
    }
    QString text = tr("No tube named %1.").arg(typed.toHtmlEscaped());
    const auto suggestions = tubeview::SuggestNames(*Core, typed.toStdString());
    if (!suggestions.empty()) {
        // Each name a link of its own; the reasons as SuggestionList words them.
        QStringList names;
        for (const auto& suggestion : suggestions) {
            const QString name = Text(suggestion.Designator);
            const QString plain = Text(tubeview::SuggestionList({suggestion}));
            names << QStringLiteral("<a href=\"%1\">%2</a>%3")
                         .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)), name.toHtmlEscaped(),
                              plain.mid(name.size()).toHtmlEscaped());
        }
        text += QLatin1Char(' ') + tr("Did you mean: %1?").arg(names.join(QStringLiteral(", ")));
    }
    labSuggest->setText(text);
    labSuggest->show();
}

void TframeTubedata::ForgetTyping()
{
    BeforeTyping.reset();
    if (ui->edtFilter != nullptr && !ui->edtFilter->text().isEmpty()) {
        const QSignalBlocker quiet(ui->edtFilter);
        ui->edtFilter->clear();
    }
}

void TframeTubedata::popFilterPopup(const QPoint& at)
{
    // The divider between the groups of the filter as you type is no tube.
    const QListWidgetItem* item = ui->lbFilter->itemAt(at);
    if (item != nullptr && !(item->flags() & Qt::ItemIsEnabled))
        item = nullptr;
    PopupDesignator = item != nullptr ? item->text() : QString();
    AddToComparison1->setEnabled(!SelectedDesignators().isEmpty() || item != nullptr);
    SearchWeb1->setEnabled(item != nullptr);
    AddToMyTubes1->setEnabled(item != nullptr);
    MenuPoint = at;
    popFilter->exec(ui->lbFilter->viewport()->mapToGlobal(at));
    MenuPoint = QPoint(-1, -1);
}

void TframeTubedata::SearchWebForDatasheets(const QString& designator)
{
    if (designator.isEmpty())
        return;
    const QString pattern = ruzedo::usersettings::WebSearchTemplate();
    const QString address = ruzedo::WebSearchAddress(pattern, designator);
    if (address.isEmpty()) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning,
                            tr(BadTemplateText).arg(pattern, ruzedo::usersettings::FilePath()), this);
        return;
    }
    if (!ruzedo::OpenUrl(address))
        ruzedo::ShowAddressMessage(ruzedo::TBoxKind::Warning, tr(tubeview::tabs::BrowserFailedText), address, this);
}

// ---- The comparison, what is remembered --------------------------------

// The filter list takes a selection of several tubes for the comparison
// (the current item stays the one shown): its menu adds them.
void TframeTubedata::BuildComparison()
{
    // On the filter list's menu, before the web search.
    AddToComparison1 = new QAction(tr("Add to comparison"), popFilter);
    AddToComparison1->setObjectName(QStringLiteral("AddToComparison1"));
    popFilter->insertAction(SearchWeb1, AddToComparison1);
    popFilter->insertSeparator(SearchWeb1);
    connect(AddToComparison1, &QAction::triggered, this, [this] { popFilterAddToComparison(MenuPoint); });
}

// ---- The user's own tubes -------------------------------------------------------

// The line stands between the lamps and the tabs, hidden unless the tube
// shown is in the user's stock, so that the frame looks as it always did
// for everything else.
void TframeTubedata::BuildStockLine()
{
    labStock = new QLabel(ui->pnlRight);
    labStock->setObjectName(QStringLiteral("labStock"));
    labStock->setContentsMargins(4, 2, 4, 2);
    QFont bold = labStock->font();
    bold.setBold(true);
    labStock->setFont(bold);
    labStock->setToolTip(tr("Your own tubes of this type: Tubes > My tubes (Ctrl+M)"));
    labStock->hide();
    auto* column = static_cast<QVBoxLayout*>(ui->pnlRight->layout());
    column->insertWidget(column->indexOf(ui->pgeData), labStock);

    AddToMyTubes1 = new QAction(tr("Add to my tubes"), popFilter);
    AddToMyTubes1->setObjectName(QStringLiteral("AddToMyTubes1"));
    // After "Add to comparison", above the separator before the web search.
    const auto actions = popFilter->actions();
    popFilter->insertAction(actions.at(actions.indexOf(AddToComparison1) + 1), AddToMyTubes1);
    connect(AddToMyTubes1, &QAction::triggered, this, [this] {
        if (!PopupDesignator.isEmpty())
            emit AddToMyTubesRequested(PopupDesignator);
    });
}

void TframeTubedata::SetStock(TStockLine line, TOwnedTypes owned)
{
    StockLine = std::move(line);
    TabOf<tubeview::TSubstitutesTab>()->SetOwnedTypes(std::move(owned));
    ShowStockLine();
}

void TframeTubedata::RefreshStock()
{
    ShowStockLine();
    ruzedo::Guarded([this] { TabOf<tubeview::TSubstitutesTab>()->RefreshOwned(); }, this);
}

void TframeTubedata::ShowStockLine()
{
    const QString text = StockLine && !Shown.isEmpty() ? StockLine(Shown) : QString();
    labStock->setText(text);
    labStock->setVisible(!text.isEmpty());
}

QString TframeTubedata::StockText() const
{
    return labStock->isHidden() ? QString() : labStock->text();
}

QStringList TframeTubedata::SelectedDesignators() const
{
    QStringList designators;
    for (int row = 0; row < ui->lbFilter->count(); ++row)
        if (ui->lbFilter->item(row)->isSelected())
            designators << ui->lbFilter->item(row)->text();
    return designators;
}

void TframeTubedata::popFilterAddToComparison(const QPoint& at)
{
    ruzedo::Guarded([&] {
        QStringList designators = SelectedDesignators();
        if (designators.isEmpty())
            if (const QListWidgetItem* item = ui->lbFilter->itemAt(at); item && (item->flags() & Qt::ItemIsEnabled))
                designators << item->text();
        if (!designators.isEmpty())
            emit AddToComparisonRequested(designators);
    }, this);
}

QByteArray TframeTubedata::SplitterState() const
{
    return ui->Splitter1->saveState();
}

void TframeTubedata::RestoreSplitterState(const QByteArray& state)
{
    ui->Splitter1->restoreState(state);
}

void TframeTubedata::RestoreView(const QString& prefix, const QString& tube)
{
    FilterByPrefix(prefix);
    if (tube.isEmpty() || tube == Shown)
        return;
    try {
        Core->FindDesignator(tube.toStdString());
    } catch (const std::exception&) {
        return; // the pack has changed since: the first listed stays
    }
    const auto listed = ui->lbFilter->findItems(tube, Qt::MatchExactly);
    if (!listed.isEmpty())
        ui->lbFilter->setCurrentItem(listed.first());
    ShowDesignator(tube);
}
