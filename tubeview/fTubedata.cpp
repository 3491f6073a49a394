// SPDX-License-Identifier: GPL-3.0-or-later
#include "fTubedata.h"
#include "ui_fTubedata.h"

#include "platform/HelpContext.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/UserSettings.h"
#include "datapack/TextHelpers.h"
#include "tubeview/FilterPanel.h"
#include "tubeview/core/TypedName.h"
#include "tubeview/core/TubedataCore.h"
#include "tubeview/tabs/PinoutTab.h"
#include "tubeview/tabs/SheetsTab.h"
#include "tubeview/tabs/SubstitutesTab.h"
#include "tubeview/tabs/TabSupport.h"
#include "tubeview/tabs/ValueListTab.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using tubeview::tabs::Text;
using tubeview::tabs::TUpdateBracket;

const char* const EmptyFindText = "To find by designator, you must type in at least one character";
const char* const BadTemplateText =
    "The web search address in the settings is not an http or https address with {designator} in it, "
    "so it was not opened:\n%1\n\nThe settings file is %2.";

// Where the lamps stand until the tab bar is laid out; a tab past these
// gets the next place to the right.
constexpr int LedPositions[] = {16, 66, 123, 177, 252};
constexpr int LedStep = 60;

// Places for tabs past the fifth continue from the last known place in steps of LedStep: tab 5
// gets 252 + 1 × 60 = 312, and tab 6 gets 372.
int LedPosition(int tab)
{
    constexpr int known = int(std::size(LedPositions));
    return tab < known ? LedPositions[tab] : LedPositions[known - 1] + (tab - known + 1) * LedStep;
}

// Draws a 16 × 16 lamp on a transparent ground: a black-outlined disc in the given colour with a
// small white highlight at its upper left. The half-pixel offsets keep the 1-pixel outline inside
// the square.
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

} // namespace

TframeTubedata::TframeTubedata(datapack::TDatabase& db, QWidget* parent)
    : QFrame(parent), Db(db), Core(std::make_unique<tubeview::TTubedataCore>(db))
{
    // setupUi must come first: everything below, and PlaceLeds through the event filter, reaches
    // the designed widgets through ui.
    ui = std::make_unique<Ui::TframeTubedata>();
    ui->setupUi(this);
    // 11-pixel text; the face comes from the window the frame sits in.
    QFont small;
    small.setPixelSize(11);
    setFont(small);

    // Index 0 is the dark lamp and index 1 the lit one. A tab's LampChanged state picks the pixmap
    // by this index.
    ilsLeds[0] = Lamp(QColor(0, 132, 0));
    ilsLeds[1] = Lamp(QColor(0, 255, 0));

    // Left: the filter panel lists; what its user chooses is shown here.
    Filter = new tubeview::TFilterPanel(*Core);
    // The filter panel goes in at splitter index 0, so the designed right pane moves to index 1.
    // The stretch factors and sizes below rely on that order.
    ui->Splitter1->insertWidget(0, Filter);
    // ShowDesignator throws, so it runs inside ruzedo::Guarded with this frame, as the Click
    // handlers do.
    connect(Filter, &tubeview::TFilterPanel::DesignatorChosen, this,
            [this](const QString& designator) { ruzedo::Guarded([&] { ShowDesignator(designator); }, this); });
    connect(Filter, &tubeview::TFilterPanel::FindRequested, this, &TframeTubedata::pnlLeftTopClick);
    connect(Filter, &tubeview::TFilterPanel::WebSearchRequested, this, [this](const QString& designator) {
        ruzedo::Guarded([&] { SearchWebForDatasheets(designator); }, this);
    });
    connect(Filter, &tubeview::TFilterPanel::AddToComparisonRequested, this,
            &TframeTubedata::AddToComparisonRequested);
    connect(Filter, &tubeview::TFilterPanel::AddToMyTubesRequested, this, &TframeTubedata::AddToMyTubesRequested);

    // Right: the header, the lamps and the tabs.
    tubeview::tabs::HeaderColours(ui->pnlRightTop);
    QFont typeFont(QStringLiteral("Arial"));
    typeFont.setPixelSize(15);
    typeFont.setBold(true);
    ui->labType->setFont(typeFont);
    // Both the lamp panel and the tab bar are watched, because a resize, show or relayout of
    // either moves the tab centres that the lamps follow.
    ui->pnlLed->installEventFilter(this);
    ui->pgeData->tabBar()->installEventFilter(this);

    // The tabs, in their order: a new tab is one more line here.
    AddTab(new tubeview::TPinoutTab(Db, *Core, ui->pgeData));
    AddTab(new tubeview::TSubstitutesTab(Db, *Core, ui->pgeData));
    AddTab(new tubeview::TRatingsTab(Db, *Core, ui->pgeData));
    AddTab(new tubeview::TShortDataTab(Db, *Core, ui->pgeData));
    AddTab(new tubeview::TSheetsTab(Db, *Core, ui->pgeData));
    ui->pgeData->setCurrentIndex(0);

    // The filter pane keeps its width when the frame grows, and the tabs take the extra room.
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({100, 600});

    // The stock label must exist before any designator is shown, because ShowDesignator calls
    // ShowStockLine, which writes to it.
    BuildStockLine();
}

TframeTubedata::~TframeTubedata() = default;

void TframeTubedata::AddTab(tubeview::TTubeTab* tab)
{
    // The count before the push, so the first tab gets index 0 and its lamp the first place.
    const int index = int(Tabs.size());
    Tabs.push_back(tab);
    auto* lamp = new QLabel(ui->pnlLed);
    // The lamp takes the tab's lamp name as its object name, so it can be found by name.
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
    // The lambda reads Shown when the request arrives, so the search is for the tube shown at that
    // moment.
    connect(tab, &tubeview::TTubeTab::WebSearchRequested, this,
            [this] { ruzedo::Guarded([&] { SearchWebForDatasheets(Shown); }, this); });
    connect(tab, &tubeview::TTubeTab::AddToComparisonRequested, this, &TframeTubedata::AddToComparisonRequested);
    connect(tab, &tubeview::TTubeTab::CurvesRequested, this, [this] { emit CurvesRequested(Shown); });
    ui->pgeData->addTab(tab, tab->Caption());
}

// Returns the first tab, in tab order, that qobject_cast accepts as a T, or nullptr when none
// does.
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
    // The TLed value indexes Tabs directly, so it holds only while the constructor adds the tabs
    // in TLed order.
    return Tabs[std::size_t(led)]->Lamp();
}

bool TframeTubedata::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        if (watched == ui->pnlLed || watched == ui->pgeData->tabBar())
            PlaceLeds();
    }
    // Only repositions lamps; the event still goes on to the base filter and the watched object.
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
        // A lamp falls back to its fixed place while the bar is hidden, has fewer tabs than lamps,
        // or gives a tab no width.
        if (bar->isVisible() && i < bar->count() && bar->tabRect(i).width() > 0) {
            const QPoint centre = bar->mapTo(this, bar->tabRect(i).center());
            // The tab centre is mapped from bar to frame to lamp-panel coordinates. Minus 8
            // centres the 16-pixel lamp: a centre at 100 puts the lamp at 92 to 108.
            x = ui->pnlLed->mapFrom(this, centre).x() - 8;
        }
        imgLeds[std::size_t(i)]->move(x, 2);
        right = std::max(right, x + 16);
    }
    const int left = right + 8;
    // The label starts 8 pixels past the rightmost lamp and stops 6 pixels short of the panel's
    // edge. With right 268 and a 500-pixel panel it gets x 276 and width 218; the width never goes
    // below 0.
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
    Filter->ListFound(designators);
}

void TframeTubedata::FilterByPrefix(const QString& prefix)
{
    Filter->ListByPrefix(prefix);
    // Whatever row the panel made current after listing is shown; with an empty list nothing is,
    // and the previous tube stays.
    const QString first = Filter->CurrentDesignator();
    if (!first.isEmpty())
        ShowDesignator(first);
}

void TframeTubedata::FindByDesignator()
{
    // Without a find dialog set, the find command does nothing.
    if (!FindDialog)
        return;
    const auto typed = FindDialog();
    // An empty optional means the user cancelled.
    if (!typed)
        return;
    // The test is on the typed text: punctuation alone lists everything.
    if (typed->isEmpty()) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Information, tr(EmptyFindText), this);
        return;
    }
    // A name in Cyrillic letters is kept as typed: its key would lose them.
    const std::string text = typed->toStdString();
    FilterByPrefix(tubeview::HasCyrillic(text) ? *typed : Text(datapack::SearchKey(text)));
    // The raw typed text, not its key, goes to the panel.
    Filter->SuggestWhenEmpty(*typed);
}

bool TframeTubedata::ShowFirstListed()
{
    QListWidget* list = Filter->List();
    if (list->count() == 0)
        return false;
    list->setCurrentRow(0);
    // Shown through the same path as a click in the list.
    lbFilterClick();
    return true;
}

void TframeTubedata::FilterAsYouType(const QString& text)
{
    Filter->FilterAsYouType(text);
}

QStringList TframeTubedata::SelectedDesignators() const
{
    return Filter->SelectedDesignators();
}

std::optional<QString> TframeTubedata::FilterPrefix() const
{
    return Filter->Prefix();
}

void TframeTubedata::popFilterPopup(const QPoint& at)
{
    Filter->Popup(at);
}

void TframeTubedata::popFilterAddToComparison(const QPoint& at)
{
    ruzedo::Guarded([&] { Filter->AddToComparison(at); }, this);
}

void TframeTubedata::lbFilterClick()
{
    ruzedo::Guarded([&] {
        const QString designator = Filter->CurrentDesignator();
        // No current row gives an empty designator, and then nothing is shown.
        if (!designator.isEmpty())
            ShowDesignator(designator);
    }, this);
}

void TframeTubedata::pnlLeftTopClick()
{
    ruzedo::Guarded([&] { FindByDesignator(); }, this);
}

void TframeTubedata::labMoreBasingClick()
{
    // The pinout tab emits PinoutListRequested with its basing name, which comes back to
    // ListPinout.
    TabOf<tubeview::TPinoutTab>()->labMoreBasingClick();
}

void TframeTubedata::ListPinout(const QString& basingName)
{
    ruzedo::Guarded([&] {
        ruzedo::THourglass hourglass;
        QStringList texts;
        for (const auto& text : Core->PinoutSearch(basingName.toStdString()))
            texts << Text(text);
        // The pinout search result replaces whatever the filter list held.
        Filter->ListFound(texts);
    }, this);
}

// ---- One designator ------------------------------------------------------------

void TframeTubedata::ShowDesignator(const QString& designator)
{
    // The hourglass lasts for the whole fill.
    ruzedo::THourglass hourglass;
    ui->labType->setText(designator);
    // Shown is set before any tab fills, so the stock line and the tabs' requests use the new
    // designator even if a fill throws.
    Shown = designator;
    emit DesignatorShown(designator);
    // What the tabs hold is copied out however far the fill gets.
    struct TCopyBack {
        TframeTubedata* Frame;
        ~TCopyBack() { Frame->CopyTabState(); }
    } copyBack{this};
    ShowStockLine();
    tubeview::TShownTube tube(*Core, designator);
    // One TShownTube serves every tab, in order. A throwing tab stops the later ones, and the
    // earlier ones keep what they wrote.
    for (auto* tab : Tabs)
        tab->Fill(tube);
    for (auto* led : imgLeds)
        led->update();
}

void TframeTubedata::CopyTabState()
{
    const auto* pinout = TabOf<tubeview::TPinoutTab>();
    // TabOf's result is dereferenced at once; the constructor always adds a pinout tab.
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
    // The popup is told whether any designator has been shown yet.
    TabOf<tubeview::TSheetsTab>()->popSheetsPopup(!Shown.isEmpty());
}

void TframeTubedata::SearchWebForDatasheets(const QString& designator)
{
    // An empty designator gives neither a search nor a message.
    if (designator.isEmpty())
        return;
    const QString pattern = ruzedo::usersettings::WebSearchTemplate();
    const QString address = ruzedo::WebSearchAddress(pattern, designator);
    // WebSearchAddress gives an empty address for a template it rejects. The message then quotes
    // the template and the settings file path.
    if (address.isEmpty()) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning,
                            tr(BadTemplateText).arg(pattern, ruzedo::usersettings::FilePath()), this);
        return;
    }
    if (!ruzedo::OpenUrl(address))
        ruzedo::ShowAddressMessage(ruzedo::TBoxKind::Warning, tr(tubeview::tabs::BrowserFailedText), address, this);
}

// ---- The user's own tubes -------------------------------------------------------

// The line stands at the right end of the tab row, hidden unless the tube
// shown is in the user's stock: the tabs stay where they are when it comes
// and goes, and the frame looks as it always did for everything else.
void TframeTubedata::BuildStockLine()
{
    labStock = new QLabel(ui->pgeData);
    labStock->setObjectName(QStringLiteral("labStock"));
    labStock->setContentsMargins(4, 0, 6, 0);
    labStock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = labStock->font();
    bold.setBold(true);
    labStock->setFont(bold);
    labStock->setToolTip(tr("Your own tubes of this type: Tubes > My tubes (Ctrl+M)"));
    // As a corner widget, the label does not shift the tabs when it shows or hides.
    ui->pgeData->setCornerWidget(labStock, Qt::TopRightCorner);
    labStock->hide();
}

void TframeTubedata::SetStock(TStockLine line, TOwnedTypes owned)
{
    StockLine = std::move(line);
    // The owned-types function goes to the substitutes tab. The line is redrawn at once for the
    // tube shown.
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
    // Empty when no line function is set or nothing has been shown yet, and an empty text hides
    // the label.
    const QString text = StockLine && !Shown.isEmpty() ? StockLine(Shown) : QString();
    labStock->setText(text);
    labStock->setVisible(!text.isEmpty());
}

QString TframeTubedata::StockText() const
{
    // A hidden label reports empty even if it still holds text.
    return labStock->isHidden() ? QString() : labStock->text();
}

// ---- What is remembered ------------------------------------------------------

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
    Filter->ListByPrefix(prefix);
    bool known = !tube.isEmpty();
    try {
        // FindDesignator is called only as a test; any std::exception it throws counts as the pack
        // lacking the tube.
        if (known)
            Core->FindDesignator(tube.toStdString());
    } catch (const std::exception&) {
        known = false; // the pack has changed since: the first listed is shown
    }
    if (!known) {
        const QString first = Filter->CurrentDesignator();
        // With an empty list nothing is shown.
        if (!first.isEmpty())
            ShowDesignator(first);
        return;
    }
    // The list highlights the tube shown. One reached from a tab, a search
    // or the filter field may not be in the remembered list: then the list
    // of every tube, which holds it.
    if (!Filter->Select(tube)) {
        // The empty prefix lists every tube.
        Filter->ListByPrefix(QString());
        Filter->Select(tube);
    }
    ShowDesignator(tube);
}
