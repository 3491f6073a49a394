#include "fTubedata.h"

#include "platform/ListCopy.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/UserSettings.h"
#include "platform/HelpContext.h"
#include "datapack/TextHelpers.h"
#include "tubeview/core/Designation.h"
#include "tubeview/core/TubedataCore.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

const char* const BrowserFailedText = RUZEDO_PRODUCT_NAME " was not able to start up your web browser.  "
                                      "Please ensure the web browser is installed correctly.";
const char* const EmptyFindText = "To find by designator, you must type in at least one character";
const char* const MoreBasingText = "Click here to see a list of tubes with this pinout type";
const char* const SearchWebText = "Search the web for data sheets";
const char* const BadTemplateText =
    "The web search address in the settings is not an http or https address with {designator} in it, "
    "so it was not opened:\n%1\n\nThe settings file is %2.";

// Help topics of the additions to the frame.
constexpr int FilterHelp = 60;
constexpr int NameHelp = 61;
constexpr int WebSearchHelp = 62;

constexpr int ColumnPadding = 14;    // text width + this = column width
constexpr int SubstituteMinWidth = 120;
constexpr int LedPositions[5] = {16, 66, 123, 177, 252}; // until the tab bar is laid out

// A label that reports a left click (the "Filter" header, the pinout link).
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
            OnClick();
    }
};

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

// Begin-update / end-update of a list, ended also when an error leaves.
class TUpdateBracket {
public:
    explicit TUpdateBracket(QWidget* w) : Widget(w), Was(w->updatesEnabled()) { w->setUpdatesEnabled(false); }
    ~TUpdateBracket() { Widget->setUpdatesEnabled(Was); }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    QWidget* Widget;
    bool Was;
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

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

int TextWidth(const QWidget* list, const QString& text)
{
    return list->fontMetrics().horizontalAdvance(text) + ColumnPadding;
}

// Column widths start at the caption's width; each text widens its column.
class TColumnFit {
public:
    TColumnFit(QTreeWidget* list, int minimum) : List(list), Minimum(minimum)
    {
        const auto* header = list->headerItem();
        for (int c = 0; c < list->columnCount(); ++c)
            Widths.push_back(std::max(Minimum, TextWidth(list, header->text(c))));
    }
    void Add(int column, const QString& text)
    {
        if (column < int(Widths.size()))
            Widths[std::size_t(column)] = std::max(Widths[std::size_t(column)], TextWidth(List, text));
    }
    void Apply() const
    {
        for (int c = 0; c < int(Widths.size()); ++c) {
            List->setColumnHidden(c, false);
            List->setColumnWidth(c, Widths[std::size_t(c)]);
        }
    }

private:
    QTreeWidget* List;
    int Minimum;
    std::vector<int> Widths;
};

void EnsureColumns(QTreeWidget* list, const std::vector<std::string>& headings)
{
    QStringList captions;
    for (const auto& h : headings)
        captions << Text(h);
    if (list->columnCount() != captions.size()) {
        list->setColumnCount(int(captions.size()));
        list->setHeaderLabels(captions);
        return;
    }
    for (int c = 0; c < captions.size(); ++c)
        if (list->headerItem()->text(c) != captions[c])
            list->headerItem()->setText(c, captions[c]);
}

QTreeWidget* MakeList(QWidget* parent, const char* name)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setRootIsDecorated(false);
    l->setItemsExpandable(false);
    l->setUniformRowHeights(true);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setAllColumnsShowFocus(true);
    l->setSortingEnabled(false);
    l->header()->setStretchLastSection(false);
    l->header()->setSectionsMovable(false);
    l->header()->setMinimumSectionSize(0); // the fit rule decides, down to one letter + 14
    l->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// Renders a step's output also when the step failed part way, then lets
// the error go on.
template <typename T, typename Compute, typename Render>
void Staged(T& out, Compute compute, Render render)
{
    try {
        compute(out);
    } catch (...) {
        render(out, false);
        throw;
    }
    render(out, true);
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
    auto* filterHeader = new TClickLabel(pnlLeft);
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
    SearchWeb1 = popFilter->addAction(tr(SearchWebText));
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
    const char* const ledNames[LedCount] = {"imgLedPinout", "imgLedSubs", "imgLedRatings", "imgLedShort",
                                            "imgLedSheets"};
    const QString ledTips[LedCount] = {tr("Pinout"), tr("Substitutes"), tr("Ratings"), tr("Short data"),
                                       tr("Data sheet links")};
    for (int i = 0; i < LedCount; ++i) {
        imgLeds[std::size_t(i)] = new QLabel(pnlLed);
        imgLeds[std::size_t(i)]->setObjectName(QLatin1String(ledNames[i]));
        imgLeds[std::size_t(i)]->setGeometry(LedPositions[i], 2, 16, 16);
        imgLeds[std::size_t(i)]->setToolTip(ledTips[i]);
    }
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

    BuildPinoutTab();
    lvwSubs = AddListTab(tr("Substitutes"), "tabSubs", "lvwSubs");
    lvwSubs->setHeaderLabels({tr("Substitute"), tr("Category")});
    for (int c = 0; c < 2; ++c)
        lvwSubs->setColumnWidth(c, SubstituteMinWidth);
    connect(lvwSubs, &QTreeWidget::itemClicked, this, [this] { lvwSubsClick(); });
    lvwRatings = AddListTab(tr("Ratings"), "tabRatings", "lvwRatings");
    lvwShort = AddListTab(tr("Short data"), "TabSheet2", "lvwShort");
    lvwSheets = AddListTab(tr("Data sheet links"), "TabSheet3", "lvwSheets");
    lvwSheets->setHeaderLabels({tr("Relation"), tr("Tube"), tr("Site"), tr("Format"), tr("Data sheet URL")});
    lvwSheets->setToolTip(tr("Right click for menu"));
    for (int c = 0; c < lvwSheets->columnCount(); ++c)
        lvwSheets->setColumnWidth(c, TextWidth(lvwSheets, lvwSheets->headerItem()->text(c)));
    connect(lvwSheets, &QTreeWidget::itemDoubleClicked, this, [this] { lvwSheetsDblClick(); });
    popSheets = new QMenu(lvwSheets);
    popSheets->setObjectName(QStringLiteral("popSheets"));
    Opendatasheet1 = popSheets->addAction(tr("&Open data sheet"));
    Opendatasheet1->setObjectName(QStringLiteral("Opendatasheet1"));
    connect(Opendatasheet1, &QAction::triggered, this, [this] { lvwSheetsDblClick(); });
    BuildNoSheetsPanel(lvwSheets->parentWidget());
    lvwSheets->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvwSheets, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ruzedo::Guarded([&] {
            popSheetsPopup();
            popSheets->exec(lvwSheets->viewport()->mapToGlobal(at));
        }, this);
    });
    pgeData->setCurrentIndex(0);

    Splitter1->addWidget(pnlLeft);
    Splitter1->addWidget(pnlRight);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({100, 600});

    BuildComparisonAndCopy();
    // The web search is the menu's last row, below the links' commands.
    popSheets->addSeparator();
    SearchWeb2 = popSheets->addAction(tr(SearchWebText));
    SearchWeb2->setObjectName(QStringLiteral("SearchWeb2"));
    connect(SearchWeb2, &QAction::triggered, this, [this] {
        ruzedo::Guarded([&] { SearchWebForDatasheets(Shown); }, this);
    });
}

TframeTubedata::~TframeTubedata() = default;

void TframeTubedata::BuildPinoutTab()
{
    tabPinout = new QWidget;
    tabPinout->setObjectName(QStringLiteral("tabPinout"));
    auto* row = new QHBoxLayout(tabPinout);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    pnlPinoutLeft = new QWidget(tabPinout);
    pnlPinoutLeft->setObjectName(QStringLiteral("pnlPinoutLeft"));
    pnlPinoutLeft->setFixedWidth(129);
    pnlPinoutLeft->setMinimumHeight(289);
    pnlPinoutLeft->installEventFilter(this);
    row->addWidget(pnlPinoutLeft);

    imgPinout = new QLabel(pnlPinoutLeft);
    imgPinout->setObjectName(QStringLiteral("imgPinout"));
    imgPinout->setGeometry(0, 0, 120, 120);
    imgPinout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Bevel1 = new QFrame(pnlPinoutLeft);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(0, 0, 120, 120);
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Bevel1->raise();

    labPinout = new QLabel(QStringLiteral("."), pnlPinoutLeft);
    labPinout->setObjectName(QStringLiteral("labPinout"));
    labPinout->setGeometry(0, 128, 125, 13);
    labPinout->setWordWrap(true);
    labDesc = new QLabel(QStringLiteral("."), pnlPinoutLeft);
    labDesc->setObjectName(QStringLiteral("labDesc"));
    labDesc->setGeometry(0, 144, 125, 13);
    labDesc->setWordWrap(true);

    labName = new QLabel(pnlPinoutLeft);
    labName->setObjectName(QStringLiteral("labName"));
    labName->setWordWrap(true);
    labName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette namePalette = labName->palette();
    namePalette.setColor(QPalette::WindowText, QColor(64, 64, 64));
    labName->setPalette(namePalette);
    labName->setFocusPolicy(Qt::ClickFocus); // for F1
    labName->installEventFilter(this);
    ruzedo::SetHelpContext(labName, NameHelp);

    auto* link = new TClickLabel(tr(MoreBasingText), pnlPinoutLeft);
    link->OnClick = [this] { labMoreBasingClick(); };
    labMoreBasing = link;
    labMoreBasing->setObjectName(QStringLiteral("labMoreBasing"));
    labMoreBasing->setGeometry(0, 160, 125, 33);
    labMoreBasing->setWordWrap(true);
    labMoreBasing->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labMoreBasing->setCursor(Qt::PointingHandCursor);
    QFont linkFont;
    linkFont.setPixelSize(11);
    linkFont.setUnderline(true);
    labMoreBasing->setFont(linkFont);
    QPalette linkPalette = labMoreBasing->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    labMoreBasing->setPalette(linkPalette);

    memPinout = new QPlainTextEdit(pnlPinoutLeft);
    memPinout->setObjectName(QStringLiteral("memPinout"));
    memPinout->setReadOnly(true);
    memPinout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memPinout->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memPinout->setPlainText(tr("Pinout details"));
    memPinout->setGeometry(0, 192, 125, 97);

    pnlPinoutRight = new QFrame(tabPinout);
    pnlPinoutRight->setObjectName(QStringLiteral("pnlPinoutRight"));
    pnlPinoutRight->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlPinoutRight->setAutoFillBackground(true);
    QPalette white = pnlPinoutRight->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlPinoutRight->setPalette(white);
    pnlPinoutRight->installEventFilter(this);
    row->addWidget(pnlPinoutRight, 1);

    imgSchematic = new QLabel(pnlPinoutRight);
    imgSchematic->setObjectName(QStringLiteral("imgSchematic"));
    imgSchematic->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgSchematic->setGeometry(0, 0, 300, 280);

    LayOutPinoutColumn();
    pgeData->addTab(tabPinout, tr("Pinout"));
}

QTreeWidget* TframeTubedata::AddListTab(const QString& caption, const char* tabName, const char* listName)
{
    auto* tab = new QWidget;
    tab->setObjectName(QLatin1String(tabName));
    auto* box = new QVBoxLayout(tab);
    box->setContentsMargins(0, 0, 0, 0);
    auto* list = MakeList(tab, listName);
    box->addWidget(list);
    pgeData->addTab(tab, caption);
    return list;
}

bool TframeTubedata::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtFilter && event->type() == QEvent::KeyPress && FilterFieldKey(static_cast<QKeyEvent*>(event)))
        return true;
    // F1 on the additions' own controls opens their topic; elsewhere the
    // main window's F1 (the contents) stays as it is.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        const int context = ruzedo::HelpContextFor(qobject_cast<QWidget*>(watched));
        if (context >= FilterHelp && (watched == edtFilter || watched == labName || watched == btnSearchWeb)) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                ruzedo::ShowHelpContext(context);
            return true;
        }
    }
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        if (watched == pnlLed || watched == pgeData->tabBar())
            PlaceLeds();
        else if (watched == pnlPinoutRight && event->type() == QEvent::Resize)
            PlaceSchematic();
        else if (watched == pnlPinoutLeft && event->type() == QEvent::Resize)
            LayOutPinoutColumn();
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
    for (int i = 0; i < LedCount; ++i) {
        int x = LedPositions[i];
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

// The designed places, moved down where this system's font needs more
// lines than the design had room for; the pin list takes the rest.
void TframeTubedata::LayOutPinoutColumn()
{
    if (memPinout == nullptr) // still being built
        return;
    constexpr int width = 125;
    int y = 128;
    for (QLabel* label : {labPinout, labDesc}) {
        const int height = std::max(13, label->heightForWidth(width));
        label->setGeometry(0, y, width, height);
        y += height + 3;
    }
    if (!labName->text().isEmpty()) {
        const int height = labName->heightForWidth(width);
        labName->setGeometry(0, y, width, height);
        y += height + 3;
    }
    y = std::max(y, 160);
    if (!labMoreBasing->isHidden()) {
        const int height = std::max(33, labMoreBasing->heightForWidth(width));
        labMoreBasing->setGeometry(0, y, width, height);
        y += height;
    }
    y = std::max(y, 192);
    memPinout->setGeometry(0, y, width, std::max(97, pnlPinoutLeft->height() - y));
}

void TframeTubedata::SetLed(TLed led, int image)
{
    LedImages[std::size_t(led)] = image;
    imgLeds[std::size_t(led)]->setPixmap(ilsLeds[std::size_t(image)]);
}

void TframeTubedata::SetPinoutPicture(const QImage& picture)
{
    PinoutPicture = picture;
    imgPinout->setPixmap(QPixmap::fromImage(PinoutPicture));
}

void TframeTubedata::SetSchematicPicture(const QImage& picture)
{
    SchematicPicture = picture;
    imgSchematic->setPixmap(QPixmap::fromImage(SchematicPicture));
}

// The diagram centred on its white panel; integer division toward zero, so
// a picture larger than the panel starts left of and above it.
void TframeTubedata::PlaceSchematic()
{
    if (imgSchematic == nullptr) // still being built
        return;
    const int w = SchematicPicture.width(), h = SchematicPicture.height();
    imgSchematic->setGeometry((pnlPinoutRight->width() - w) / 2, (pnlPinoutRight->height() - h) / 2, std::max(w, 1),
                              std::max(h, 1));
}

void TframeTubedata::AddListColumns()
{
    EnsureColumns(lvwRatings, Db.Ratings().Headings);
    auto shortHeadings = Db.ShortData().Headings;
    shortHeadings.emplace_back(tubeview::MuHeading);
    EnsureColumns(lvwShort, shortHeadings);
    for (auto* list : {lvwRatings, lvwShort})
        for (int c = 0; c < list->columnCount(); ++c)
            list->setColumnWidth(c, 1);
}

void TframeTubedata::DecodeBitmap(const QString& name, QImage& target) const
{
    const auto picture = Db.DecodeBitmap(name.toStdString());
    if (!picture)
        return;
    if (picture->Width <= 0 || picture->Height <= 0) {
        target = QImage();
        return;
    }
    // The pack's rows are 1-bit, most significant bit first, 1 = black:
    // QImage's Mono layout with colour 0 white and 1 black.
    QImage image(picture->Width, picture->Height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const int stride = picture->Stride();
    for (int y = 0; y < picture->Height; ++y)
        std::memcpy(image.scanLine(y), &picture->Bits[std::size_t(y) * std::size_t(stride)], std::size_t(stride));
    target = image;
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
    ruzedo::Guarded([&] {
        ruzedo::THourglass hourglass;
        ForgetTyping();
        Prefix.reset();
        lbFilter->clear();
        QStringList texts;
        for (const auto& text : Core->PinoutSearch(labPinout->text().toStdString()))
            texts << Text(text);
        lbFilter->addItems(texts);
    }, this);
}

// ---- One designator ------------------------------------------------------------

void TframeTubedata::ShowDesignator(const QString& designator)
{
    ruzedo::THourglass hourglass;
    const std::string text = designator.toStdString();
    labType->setText(designator);
    Shown = designator;
    ShowNameFacts(designator);
    const std::int32_t row = Core->FindDesignator(text);

    // Pinout.
    const auto pinout = Core->Pinout(row);
    if (pinout.HasBasing) {
        SetSchematicPicture(QImage());
        QImage picture = PinoutPicture;
        DecodeBitmap(Text(pinout.BaseName), picture);
        SetPinoutPicture(picture);
        picture = SchematicPicture;
        DecodeBitmap(Text(pinout.BasingName), picture);
        SetSchematicPicture(picture);
        PlaceSchematic();
        imgSchematic->show();
        imgPinout->show();
        labPinout->setText(Text(pinout.BasingName));
        labDesc->setText(Text(pinout.Description));
        QStringList lines;
        for (const auto& line : pinout.PinLines)
            lines << Text(line);
        memPinout->setPlainText(lines.join(QLatin1Char('\n')));
        labMoreBasing->show();
        LayOutPinoutColumn();
        SetLed(LedPinout, 1);
    } else {
        labPinout->setText(tr(tubeview::NoBasingText));
        imgPinout->hide();
        labDesc->clear();
        memPinout->clear();
        labMoreBasing->hide();
        imgSchematic->hide();
        LayOutPinoutColumn();
        SetLed(LedPinout, 0);
    }

    const std::int32_t key = Core->DesignatorKey(text);

    // Substitutes.
    std::vector<tubeview::TSubstituteRow> subs;
    Staged(
        subs, [&](auto& out) { Core->FillSubstitutes(key, out); },
        [&](const auto& out, bool complete) {
            TUpdateBracket bracket(lvwSubs);
            lvwSubs->clear();
            TColumnFit fit(lvwSubs, SubstituteMinWidth);
            QList<QTreeWidgetItem*> items;
            for (const auto& s : out) {
                items << new QTreeWidgetItem(QStringList{Text(s.Tube), Text(s.Category)});
                fit.Add(0, items.back()->text(0));
                fit.Add(1, items.back()->text(1));
            }
            lvwSubs->addTopLevelItems(items);
            fit.Apply();
            HasSubs = !out.empty();
            if (complete)
                SetLed(LedSubs, HasSubs ? 1 : 0);
        });

    // Ratings.
    tubeview::TValueList ratings;
    Staged(
        ratings, [&](auto& out) { Core->FillRatings(key, out); },
        [&](const auto& out, bool complete) {
            RenderValueList(lvwRatings, out, complete);
            HasRatings = !out.Rows.empty();
            if (complete)
                SetLed(LedRatings, HasRatings ? 1 : 0);
        });

    // Short data.
    tubeview::TValueList shortData;
    Staged(
        shortData, [&](auto& out) { Core->FillShortData(key, out); },
        [&](const auto& out, bool complete) {
            RenderValueList(lvwShort, out, complete);
            HasShort = !out.Rows.empty();
            if (complete)
                SetLed(LedShort, HasShort ? 1 : 0);
        });

    // Data sheet links.
    std::vector<tubeview::TSheetRow> sheets;
    Staged(
        sheets, [&](auto& out) { Core->FillSheets(key, out); },
        [&](const auto& out, bool complete) {
            TUpdateBracket bracket(lvwSheets);
            lvwSheets->clear();
            TColumnFit fit(lvwSheets, 0);
            QList<QTreeWidgetItem*> items;
            for (const auto& s : out) {
                items << new QTreeWidgetItem(
                    QStringList{Text(s.Relation), Text(s.Tube), Text(s.Site), Text(s.Format), Text(s.Url)});
                for (int c = 0; c < 5; ++c)
                    fit.Add(c, items.back()->text(c));
            }
            lvwSheets->addTopLevelItems(items);
            fit.Apply();
            HasSheets = !out.empty();
            labNoSheets->setText(tr("The database has no data sheet links for %1.").arg(designator));
            pnlNoSheets->setVisible(!HasSheets);
            if (complete)
                SetLed(LedSheets, HasSheets ? 1 : 0);
        });

    for (auto* led : imgLeds)
        led->update();
}

// Columns start at their caption's width and widen to their texts; when the
// fill got to its end, a column that no row gave a text is hidden.
void TframeTubedata::RenderValueList(QTreeWidget* list, const tubeview::TValueList& values, bool complete)
{
    TUpdateBracket bracket(list);
    list->clear();
    EnsureColumns(list, values.Headings);
    TColumnFit fit(list, 0);
    QList<QTreeWidgetItem*> items;
    for (const auto& cells : values.Rows) {
        QStringList texts;
        for (const auto& cell : cells)
            texts << Text(cell);
        for (int c = 0; c < texts.size(); ++c)
            fit.Add(c, texts[c]);
        items << new QTreeWidgetItem(texts);
    }
    list->addTopLevelItems(items);
    fit.Apply();
    if (complete)
        for (int c = 0; c < int(values.ColumnUsed.size()); ++c)
            if (!values.ColumnUsed[std::size_t(c)])
                list->setColumnHidden(c, true);
}

// ---- Substitutes and data sheets ---------------------------------------------

void TframeTubedata::lvwSubsClick()
{
    ruzedo::Guarded([&] {
        const auto selected = lvwSubs->selectedItems();
        if (selected.isEmpty())
            return;
        const QString tube = selected.first()->text(0); // the list is refilled by the call
        ShowDesignator(tube);
    }, this);
}

void TframeTubedata::lvwSheetsDblClick()
{
    ruzedo::Guarded([&] {
        const auto selected = lvwSheets->selectedItems();
        if (selected.isEmpty())
            return;
        const QString address = selected.first()->text(4);
        if (!ruzedo::OpenUrl(address))
            ruzedo::ShowMessage(ruzedo::TBoxKind::Warning, tr(BrowserFailedText), this);
    }, this);
}

void TframeTubedata::popSheetsPopup()
{
    Opendatasheet1->setEnabled(!lvwSheets->selectedItems().isEmpty());
    SearchWeb2->setEnabled(!Shown.isEmpty());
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

// What the name says, in one short line or two: the pin list below must
// keep its room in the narrow column. The whole reading, notes included,
// is the tooltip (and tubepack explain).
void TframeTubedata::ShowNameFacts(const QString& designator)
{
    const tubeview::TDesignation name = tubeview::Decode(designator.toStdString());
    labName->setToolTip(Text(tubeview::DescribeDesignation(name)).trimmed());
    if (!name.Recognised()) {
        labName->setText(tr("Name: no known system"));
        return;
    }
    QStringList facts;
    if (!name.Heater.empty())
        facts << Text(name.Heater);
    if (!name.Systems.empty()) {
        const bool alike = std::all_of(name.Systems.begin(), name.Systems.end(),
                                       [&](const std::string& s) { return s == name.Systems.front(); });
        if (alike && name.Systems.size() > 1) {
            facts << tr("%1\u00d7 %2").arg(name.Systems.size()).arg(Text(name.Systems.front()));
        } else {
            QStringList systems;
            for (const auto& system : name.Systems)
                systems << Text(system);
            facts << systems.join(QStringLiteral(", "));
        }
    }
    if (name.Elements > 0)
        facts << tr("%1 elements").arg(name.Elements);
    if (!name.Base.empty())
        facts << Text(name.Base);
    if (name.SpecialQuality)
        facts << tr("special quality");
    const QString system = QString::fromLatin1(tubeview::NameSystemText(name.System)).section(QLatin1Char(' '), 0, 0);
    labName->setText(facts.isEmpty() ? tr("%1 name").arg(system)
                                     : tr("%1: %2").arg(system, facts.join(QStringLiteral("; "))));
}

void TframeTubedata::BuildNoSheetsPanel(QWidget* tab)
{
    pnlNoSheets = new QWidget(tab);
    pnlNoSheets->setObjectName(QStringLiteral("pnlNoSheets"));
    auto* row = new QHBoxLayout(pnlNoSheets);
    row->setContentsMargins(6, 4, 6, 4);
    labNoSheets = new QLabel(pnlNoSheets);
    labNoSheets->setObjectName(QStringLiteral("labNoSheets"));
    labNoSheets->setWordWrap(true);
    row->addWidget(labNoSheets, 1);
    btnSearchWeb = new QPushButton(tr(SearchWebText), pnlNoSheets);
    btnSearchWeb->setObjectName(QStringLiteral("btnSearchWeb"));
    connect(btnSearchWeb, &QPushButton::clicked, this,
            [this] { ruzedo::Guarded([&] { SearchWebForDatasheets(Shown); }, this); });
    row->addWidget(btnSearchWeb);
    btnSearchWeb->installEventFilter(this);
    ruzedo::SetHelpContext(pnlNoSheets, WebSearchHelp);
    static_cast<QVBoxLayout*>(tab->layout())->insertWidget(0, pnlNoSheets);
    pnlNoSheets->hide();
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
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning, tr(BrowserFailedText), this);
}

// ---- The comparison, copying, what is remembered --------------------------------

// The filter list takes a selection of several tubes for the comparison;
// the current item stays the one shown. Every list of the tabs copies as
// text for a spreadsheet.
void TframeTubedata::BuildComparisonAndCopy()
{
    lbFilter->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // On the filter list's menu, before the web search.
    AddToComparison1 = new QAction(tr("Add to comparison"), popFilter);
    AddToComparison1->setObjectName(QStringLiteral("AddToComparison1"));
    popFilter->insertAction(SearchWeb1, AddToComparison1);
    popFilter->insertSeparator(SearchWeb1);
    connect(AddToComparison1, &QAction::triggered, this, [this] { popFilterAddToComparison(MenuPoint); });

    for (QTreeWidget* list : {lvwSubs, lvwRatings, lvwShort})
        ruzedo::InstallListCopy(list);
    ruzedo::InstallListCopy(lvwSheets, popSheets);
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
