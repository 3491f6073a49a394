#include "fTubedata.h"

#include "platform/HelpContext.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/UserSettings.h"
#include "datapack/TextHelpers.h"
#include "tubeview/core/TubedataCore.h"
#include "tubeview/tabs/PinoutTab.h"
#include "tubeview/tabs/SheetsTab.h"
#include "tubeview/tabs/SubstitutesTab.h"
#include "tubeview/tabs/TabSupport.h"
#include "tubeview/tabs/ValueListTab.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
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

// The filter list: a selection the user moves with the keyboard counts as
// a click; one set from code does not.
class TFilterList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> OnUserSelect;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const int before = currentRow();
        QListWidget::keyPressEvent(e);
        if (currentRow() != before && OnUserSelect)
            OnUserSelect();
    }
};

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

QLabel* HeaderPanel(QLabel* label, const QString& caption, const char* name)
{
    label->setObjectName(QLatin1String(name));
    label->setText(caption);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(17);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return label;
}

QWidget* Spacer(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setFixedHeight(2);
    return w;
}

} // namespace

TframeTubedata::TframeTubedata(datapack::TDatabase& db, QWidget* parent)
    : QFrame(parent), Db(db), Core(std::make_unique<tubeview::TTubedataCore>(db))
{
    setObjectName(QStringLiteral("frameTubedata"));
    // 11-pixel text; the face comes from the window the frame sits in.
    QFont small;
    small.setPixelSize(11);
    setFont(small);

    ilsLeds[0] = Lamp(QColor(0, 132, 0));
    ilsLeds[1] = Lamp(QColor(0, 255, 0));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1);

    // Left: the filter list.
    pnlLeft = new QWidget(Splitter1);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    auto* left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto* filterHeader = new tubeview::tabs::TClickLabel(pnlLeft);
    filterHeader->OnClick = [this] { pnlLeftTopClick(); };
    filterHeader->setToolTip(tr("Find by designator"));
    filterHeader->setCursor(Qt::PointingHandCursor);
    pnlLeftTop = HeaderPanel(filterHeader, tr("Filter"), "pnlLeftTop");
    left->addWidget(pnlLeftTop);
    left->addWidget(Spacer(pnlLeft, "pnlLeftSpacer"));
    BuildFilterField(pnlLeft);
    left->addWidget(edtFilter);
    auto* filterList = new TFilterList(pnlLeft);
    filterList->OnUserSelect = [this] { lbFilterClick(); };
    lbFilter = filterList;
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    lbFilter->setSelectionMode(QAbstractItemView::SingleSelection);
    lbFilter->setUniformItemSizes(true);
    lbFilter->setSortingEnabled(false);
    // The divider between the two groups of the filter as you type cannot
    // be chosen, so a click on it shows nothing.
    connect(lbFilter, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item->flags() & Qt::ItemIsEnabled)
            lbFilterClick();
    });
    left->addWidget(lbFilter);
    popFilter = new QMenu(lbFilter);
    popFilter->setObjectName(QStringLiteral("popFilter"));
    SearchWeb1 = popFilter->addAction(tr(tubeview::tabs::SearchWebText));
    SearchWeb1->setObjectName(QStringLiteral("SearchWeb1"));
    connect(SearchWeb1, &QAction::triggered, this, [this] {
        ruzedo::Guarded([&] { SearchWebForDatasheets(PopupDesignator); }, this);
    });
    lbFilter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbFilter, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ruzedo::Guarded([&] { popFilterPopup(at); }, this);
    });

    // Right: the header, the lamps and the tabs.
    pnlRight = new QWidget(Splitter1);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    auto* right = new QVBoxLayout(pnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    pnlRightTop = HeaderPanel(new QLabel(pnlRight), tr("Data"), "pnlRightTop");
    right->addWidget(pnlRightTop);
    right->addWidget(Spacer(pnlRight, "pnlRightSpacer"));

    pnlLed = new QFrame(pnlRight);
    pnlLed->setObjectName(QStringLiteral("pnlLed"));
    pnlLed->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlLed->setFixedHeight(20);
    labType = new QLabel(QStringLiteral("."), pnlLed);
    labType->setObjectName(QStringLiteral("labType"));
    QFont typeFont(QStringLiteral("Arial"));
    typeFont.setPixelSize(15);
    typeFont.setBold(true);
    labType->setFont(typeFont);
    labType->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnlLed->installEventFilter(this);
    right->addWidget(pnlLed);

    pgeData = new QTabWidget(pnlRight);
    pgeData->setObjectName(QStringLiteral("pgeData"));
    pgeData->setDocumentMode(false);
    pgeData->tabBar()->installEventFilter(this);
    right->addWidget(pgeData, 1);

    // The tabs, in their order: a new tab is one more line here.
    AddTab(new tubeview::TPinoutTab(Db, *Core, pgeData));
    AddTab(new tubeview::TSubstitutesTab(Db, *Core, pgeData));
    AddTab(new tubeview::TRatingsTab(Db, *Core, pgeData));
    AddTab(new tubeview::TShortDataTab(Db, *Core, pgeData));
    AddTab(new tubeview::TSheetsTab(Db, *Core, pgeData));
    pgeData->setCurrentIndex(0);

    Splitter1->addWidget(pnlLeft);
    Splitter1->addWidget(pnlRight);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({100, 600});

    BuildComparison();
}

TframeTubedata::~TframeTubedata() = default;

void TframeTubedata::AddTab(tubeview::TTubeTab* tab)
{
    const int index = int(Tabs.size());
    Tabs.push_back(tab);
    auto* lamp = new QLabel(pnlLed);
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
    pgeData->addTab(tab, tab->Caption());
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
    if (watched == edtFilter && event->type() == QEvent::KeyPress && FilterFieldKey(static_cast<QKeyEvent*>(event)))
        return true;
    // F1 on the filter field opens its topic; elsewhere the main window's
    // F1 (the contents) stays as it is.
    if (watched == edtFilter && tubeview::tabs::OwnTopicKey(watched, event))
        return true;
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        if (watched == pnlLed || watched == pgeData->tabBar())
            PlaceLeds();
    }
    return QFrame::eventFilter(watched, event);
}

// Each lamp stands above the middle of its tab; labType takes the rest of
// the panel up to its right edge.
void TframeTubedata::PlaceLeds()
{
    if (pgeData == nullptr || labType == nullptr) // still being built
        return;
    auto* bar = pgeData->tabBar();
    int right = 0;
    for (int i = 0; i < int(imgLeds.size()); ++i) {
        int x = LedPosition(i);
        if (bar->isVisible() && i < bar->count() && bar->tabRect(i).width() > 0) {
            const QPoint centre = bar->mapTo(this, bar->tabRect(i).center());
            x = pnlLed->mapFrom(this, centre).x() - 8;
        }
        imgLeds[std::size_t(i)]->move(x, 2);
        right = std::max(right, x + 16);
    }
    const int left = right + 8;
    labType->setGeometry(left, 1, std::max(0, pnlLed->width() - left - 6), 18);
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
    Prefix.reset();
    const QSignalBlocker quiet(lbFilter);
    lbFilter->setUpdatesEnabled(false);
    lbFilter->clear();
    lbFilter->addItems(designators);
    lbFilter->setUpdatesEnabled(true);
}

void TframeTubedata::FilterByPrefix(const QString& prefix)
{
    ForgetTyping();
    Prefix = prefix;
    {
        ruzedo::THourglass hourglass;
        TUpdateBracket bracket(lbFilter);
        lbFilter->clear();
        QStringList texts;
        for (const auto& text : Core->FilterByPrefix(prefix.toStdString()))
            texts << Text(text);
        lbFilter->addItems(texts);
    }
    if (lbFilter->count() > 0) {
        lbFilter->setCurrentRow(0);
        ShowDesignator(lbFilter->item(0)->text());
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
}

bool TframeTubedata::ShowFirstListed()
{
    if (lbFilter->count() == 0)
        return false;
    lbFilter->setCurrentRow(0);
    lbFilterClick();
    return true;
}

void TframeTubedata::lbFilterClick()
{
    ruzedo::Guarded([&] {
        const int row = lbFilter->currentRow();
        if (row >= 0)
            ShowDesignator(lbFilter->item(row)->text());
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
        Prefix.reset();
        lbFilter->clear();
        QStringList texts;
        for (const auto& text : Core->PinoutSearch(basingName.toStdString()))
            texts << Text(text);
        lbFilter->addItems(texts);
    }, this);
}

// ---- One designator ------------------------------------------------------------

void TframeTubedata::ShowDesignator(const QString& designator)
{
    ruzedo::THourglass hourglass;
    labType->setText(designator);
    Shown = designator;
    // What the tabs hold is copied out however far the fill gets.
    struct TCopyBack {
        TframeTubedata* Frame;
        ~TCopyBack() { Frame->CopyTabState(); }
    } copyBack{this};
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

void TframeTubedata::BuildFilterField(QWidget* panel)
{
    edtFilter = new QLineEdit(panel);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setPlaceholderText(tr("Type a designator"));
    edtFilter->setClearButtonEnabled(true);
    edtFilter->setToolTip(tr("Filter as you type (Ctrl+L or /); Enter shows the first, Down goes into the list, "
                             "Esc brings back the list"));
    edtFilter->installEventFilter(this);
    // Out of the tab chain: the window starts with the focus where it always
    // had it, and Ctrl+L or "/" (or a click) reach the field.
    edtFilter->setFocusPolicy(Qt::ClickFocus);
    ruzedo::SetHelpContext(edtFilter, FilterHelp);
    connect(edtFilter, &QLineEdit::textChanged, this,
            [this](const QString& text) { ruzedo::Guarded([&] { FilterAsYouType(text); }, this); });
    // Both keys work anywhere in the main window; in a text field "/" is
    // typed, not taken (the field asks for printable keys first).
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_Slash)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            edtFilter->setFocus(Qt::ShortcutFocusReason);
            edtFilter->selectAll();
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
        if (lbFilter->count() == 0)
            return true;
        lbFilter->setFocus(Qt::TabFocusReason);
        // The first row (a refill may leave a current row that is not
        // selected), unless the user has already chosen one.
        if (lbFilter->currentItem() == nullptr || !lbFilter->currentItem()->isSelected())
            lbFilter->setCurrentRow(0);
        lbFilterClick();
        return true;
    case Qt::Key_Escape:
        if (edtFilter->text().isEmpty())
            return false;
        edtFilter->clear();
        return true;
    default:
        return false;
    }
}

void TframeTubedata::FilterAsYouType(const QString& text)
{
    if (text.isEmpty()) {
        if (!BeforeTyping)
            return;
        const TListBefore before = std::move(*BeforeTyping);
        BeforeTyping.reset();
        const QSignalBlocker quiet(lbFilter);
        TUpdateBracket bracket(lbFilter);
        lbFilter->clear();
        lbFilter->addItems(before.Items);
        if (before.Row >= 0 && before.Row < lbFilter->count())
            lbFilter->setCurrentRow(before.Row);
        return;
    }
    if (!BeforeTyping) {
        TListBefore before;
        for (int i = 0; i < lbFilter->count(); ++i)
            before.Items << lbFilter->item(i)->text();
        before.Row = lbFilter->currentRow();
        BeforeTyping = std::move(before);
    }
    const auto hits = Core->FilterByText(datapack::SearchKey(text.toStdString()));
    const QSignalBlocker quiet(lbFilter);
    TUpdateBracket bracket(lbFilter);
    lbFilter->clear();
    QStringList texts;
    for (const auto& designator : hits.Beginning)
        texts << Text(designator);
    lbFilter->addItems(texts);
    if (!hits.Beginning.empty() && !hits.Containing.empty()) {
        auto* divider = new QListWidgetItem(tr("\u2014 further in \u2014"));
        divider->setFlags(Qt::NoItemFlags);
        divider->setTextAlignment(Qt::AlignCenter);
        divider->setForeground(QColor(96, 96, 96));
        QFont italic = lbFilter->font();
        italic.setItalic(true);
        divider->setFont(italic);
        divider->setToolTip(tr("Below: the designators that hold the typed text further in"));
        lbFilter->addItem(divider);
    }
    texts.clear();
    for (const auto& designator : hits.Containing)
        texts << Text(designator);
    lbFilter->addItems(texts);
}

void TframeTubedata::ForgetTyping()
{
    BeforeTyping.reset();
    if (edtFilter != nullptr && !edtFilter->text().isEmpty()) {
        const QSignalBlocker quiet(edtFilter);
        edtFilter->clear();
    }
}

void TframeTubedata::popFilterPopup(const QPoint& at)
{
    // The divider between the groups of the filter as you type is no tube.
    const QListWidgetItem* item = lbFilter->itemAt(at);
    if (item != nullptr && !(item->flags() & Qt::ItemIsEnabled))
        item = nullptr;
    PopupDesignator = item != nullptr ? item->text() : QString();
    AddToComparison1->setEnabled(!SelectedDesignators().isEmpty() || item != nullptr);
    SearchWeb1->setEnabled(item != nullptr);
    MenuPoint = at;
    popFilter->exec(lbFilter->viewport()->mapToGlobal(at));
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
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning, tr(tubeview::tabs::BrowserFailedText), this);
}

// ---- The comparison, what is remembered --------------------------------

// The filter list takes a selection of several tubes for the comparison;
// the current item stays the one shown.
void TframeTubedata::BuildComparison()
{
    lbFilter->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // On the filter list's menu, before the web search.
    AddToComparison1 = new QAction(tr("Add to comparison"), popFilter);
    AddToComparison1->setObjectName(QStringLiteral("AddToComparison1"));
    popFilter->insertAction(SearchWeb1, AddToComparison1);
    popFilter->insertSeparator(SearchWeb1);
    connect(AddToComparison1, &QAction::triggered, this, [this] { popFilterAddToComparison(MenuPoint); });
}

QStringList TframeTubedata::SelectedDesignators() const
{
    QStringList designators;
    for (int row = 0; row < lbFilter->count(); ++row)
        if (lbFilter->item(row)->isSelected())
            designators << lbFilter->item(row)->text();
    return designators;
}

void TframeTubedata::popFilterAddToComparison(const QPoint& at)
{
    ruzedo::Guarded([&] {
        QStringList designators = SelectedDesignators();
        if (designators.isEmpty())
            if (const QListWidgetItem* item = lbFilter->itemAt(at); item && (item->flags() & Qt::ItemIsEnabled))
                designators << item->text();
        if (!designators.isEmpty())
            emit AddToComparisonRequested(designators);
    }, this);
}

QByteArray TframeTubedata::SplitterState() const
{
    return Splitter1->saveState();
}

void TframeTubedata::RestoreSplitterState(const QByteArray& state)
{
    Splitter1->restoreState(state);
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
    const auto listed = lbFilter->findItems(tube, Qt::MatchExactly);
    if (!listed.isEmpty())
        lbFilter->setCurrentItem(listed.first());
    ShowDesignator(tube);
}
