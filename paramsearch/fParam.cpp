#include "fParam.h"

#include "ResultModel.h"
#include "anim/TAnimate.h"

#include "platform/HelpContext.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "datapack/TextHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeView>

#include <algorithm>

using namespace paramsearch;

namespace {

// The window as designed: client area and the outer size's minimum.
constexpr int DesignedClientWidth = 558;
constexpr int DesignedClientHeight = 443;
// FormResize works on the outer width; the designed border adds 8 pixels
// to the client width whatever the window manager draws around it.
constexpr int DesignedBorderWidth = 8;
constexpr int MinimumOuterWidth = 566;
constexpr int MinimumOuterHeight = 470;
constexpr int DesignedCaptionHeight = MinimumOuterHeight - DesignedClientHeight;

constexpr int RowHeight = 21;       // drop-down lists and edits
constexpr int ColumnPadding = 14;   // list columns: text width + 14
const char* const StyleItems[] = {"", "=", "~", "<", ">"};
const char* const ToleranceItems[] = {"1", "2", "5", "10", "20", "50"};

// Row tops of the criteria, in the order of QueryParms.
constexpr int CriterionTops[QueryParmCount] = {32, 55, 78, 101, 124, 148, 171, 194, 217, 240, 32, 56, 80};

// Help topics by context number: F1 asks for the number of the focused
// control or of its nearest parent that carries one.
void SetHelp(QWidget* widget, int context)
{
    ruzedo::SetHelpContext(widget, context);
}

QString Latin(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QLabel* AddLabel(QWidget* parent, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->adjustSize();
    label->move(left, top);
    return label;
}

QComboBox* AddDropDown(QWidget* parent, const char* name, int left, int top, int width)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setGeometry(left, top, width, RowHeight);
    return combo;
}

// Choosing a row never scrolls the list sideways: a click on a long
// "Type" cell would otherwise carry the designator out of sight.
class TResultView : public QTreeView {
public:
    using QTreeView::QTreeView;
    void scrollTo(const QModelIndex& index, ScrollHint hint) override
    {
        const int across = horizontalScrollBar()->value();
        QTreeView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(across);
    }
};

} // namespace

// ---- What the run reads and tells ------------------------------------------

// The run reads the criteria straight from the controls, every time.
class TfrmOrvaParam::TControls : public TQueryControls {
public:
    explicit TControls(const TfrmOrvaParam& form) : Form(form) {}

    std::string StyleText(int parm) const override
    {
        return Form.StyleCombos[std::size_t(parm)]->currentText().toStdString();
    }
    std::string ValueText(int parm) const override
    {
        return Form.ValueEdits[std::size_t(parm)]->text().toStdString();
    }
    bool BlanksOK() const override { return Form.cbBlanksOK->isChecked(); }
    TPinoutChoice PinoutChoice() const override
    {
        if (Form.rbPinoutBasing->isChecked())
            return TPinoutChoice::Basing;
        if (Form.rbPinoutPinout->isChecked())
            return TPinoutChoice::Pinout;
        return TPinoutChoice::DontCare;
    }
    std::string BasingText() const override { return Form.comBasing->currentText().toStdString(); }
    std::string PinoutText() const override { return Form.comPinout->currentText().toStdString(); }
    double Tolerance() const override { return datapack::ParseValue(Form.comTolerance->currentText().toStdString()); }

private:
    const TfrmOrvaParam& Form;
};

// Rows wait here while the run goes on and reach the list in one batch,
// also when an error ends the run.
class TfrmOrvaParam::TObserver : public TRunObserver {
public:
    explicit TObserver(TfrmOrvaParam& form) : Form(form) {}
    ~TObserver() override { Flush(); }

    void Started(std::int32_t designatorCount) override
    {
        QCoreApplication::processEvents();
        Form.Results->Clear();
        Form.ProgressBar1->setMaximum(std::max(designatorCount, 1));
    }
    void AddResult(const TQueryResult& result) override
    {
        const int columns = Form.Results->columnCount();
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(Latin(result.Cells[std::size_t(c)]));
        Pending.push_back(std::move(row));
    }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    void SetProgress(std::int32_t position) override { Form.ProgressBar1->setValue(position); }

    void Flush()
    {
        Form.Results->Append(std::move(Pending));
        Pending.clear();
    }

private:
    TfrmOrvaParam& Form;
    std::vector<QStringList> Pending;
};

// ---- Creation --------------------------------------------------------------

TfrmOrvaParam::TfrmOrvaParam(datapack::TDatabase& db, QWidget* parent)
    : QDialog(parent), Db(db)
{
    setObjectName(QStringLiteral("frmOrvaParam"));
    setWindowTitle(QStringLiteral("Parametric Search"));
    setSizeGripEnabled(false);
    resize(DesignedClientWidth, DesignedClientHeight);
    setMinimumSize(MinimumOuterWidth - DesignedBorderWidth, MinimumOuterHeight - DesignedCaptionHeight);
    setAutoFillBackground(true);
    SetHelp(this, 32);
    ruzedo::Guarded([this] { FormCreate(); }, this);
}

TfrmOrvaParam::~TfrmOrvaParam() = default;

void TfrmOrvaParam::BuildControls()
{
    // Font first: every control takes the window's. The designed 11-pixel
    // font in the face of the theme's message-box font.
    QFont face = font();
    face.setFamilies({QApplication::font("QMessageBoxLabel").family()});
    face.setPixelSize(11);
    setFont(face);

    auto group = [this](const char* name, const QString& caption, int left, int top, int width, int height,
                        int help) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(left, top, width, height);
        SetHelp(box, help);
        return box;
    };
    gbStatic = group("gbStatic", QStringLiteral("Static parameters"), 8, 8, 177, 273, 41);
    gbDynamic = group("gbDynamic", QStringLiteral("Dynamic parameters"), 192, 8, 177, 273, 42);
    gbPinout = group("gbPinout", QStringLiteral("Pinout"), 376, 8, 177, 105, 43);
    gbQuery = group("gbQuery", QStringLiteral("Query"), 376, 120, 177, 73, 44);
    gbResults = group("gbResults", QStringLiteral("Results"), 8, 288, 545, 145, 46);

    auto button = [this](const char* name, const QString& caption, int left) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, 256, 75, 25);
        b->setAutoDefault(false);
        return b;
    };
    btnFind = button("btnFind", QStringLiteral("Find"), 376);
    btnCancel = button("btnCancel", QStringLiteral("Close"), 456);
    SetHelp(btnCancel, 45);
    btnStop = button("btnStop", QStringLiteral("Stop"), 376);
    SetHelp(btnStop, 45);
    btnStop->hide();
    btnStop->raise();
    // Enter in a value field starts the search.
    btnFind->setDefault(true);

    aniTubes = new TAnimate(this);
    aniTubes->setObjectName(QStringLiteral("aniTubes"));
    aniTubes->setGeometry(392, 194, 153, 41);
    aniTubes->hide();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(392, 237, 153, 13);
    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    // Criteria: two centred column labels, then one row per criterion.
    for (QGroupBox* box : {gbStatic, gbDynamic}) {
        auto* match = new QLabel(QStringLiteral("Match"), box);
        match->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        match->setGeometry(64, 16, 39, match->sizeHint().height());
        AddLabel(box, QStringLiteral("Value"), 120, 16);
    }
    for (int i = 0; i < QueryParmCount; ++i) {
        const auto& parm = QueryParms[std::size_t(i)];
        QGroupBox* box = parm.Source == TSource::Ratings ? gbStatic : gbDynamic;
        const int top = CriterionTops[i];
        // A caption wider than the designed font's ("Vg2 max") moves left
        // rather than run under its style list.
        auto* label = AddLabel(box, QLatin1String(parm.Label), 16, top + 4);
        if (label->x() + label->width() > 60)
            label->move(std::max(4, 60 - label->width()), label->y());
        auto* style = AddDropDown(box, "", 64, top, 39);
        style->setObjectName(QStringLiteral("com%1Style").arg(QLatin1String(parm.Name)));
        for (const char* item : StyleItems)
            style->addItem(QLatin1String(item));
        style->setCurrentIndex(-1);
        auto* value = new QLineEdit(QStringLiteral("0"), box);
        value->setObjectName(QStringLiteral("edt%1").arg(QLatin1String(parm.Name)));
        value->setGeometry(120, top, 40, RowHeight);
        StyleCombos[std::size_t(i)] = style;
        ValueEdits[std::size_t(i)] = value;
        connect(style, &QComboBox::currentIndexChanged, this, [this] { comVhStyleChange(); });
    }

    // Pinout.
    auto radio = [this](const char* name, const QString& caption, int top, int width) {
        auto* r = new QRadioButton(caption, gbPinout);
        r->setObjectName(QLatin1String(name));
        r->setGeometry(16, top, width, 17);
        return r;
    };
    rbPinoutDontcare = radio("rbPinoutDontcare", QStringLiteral("Don't care"), 24, 81);
    rbPinoutBasing = radio("rbPinoutBasing", QStringLiteral("Basing"), 48, 57);
    rbPinoutPinout = radio("rbPinoutPinout", QStringLiteral("Pinout"), 74, 57);
    rbPinoutDontcare->setChecked(true);
    comBasing = AddDropDown(gbPinout, "comBasing", 72, 45, 73);
    comPinout = AddDropDown(gbPinout, "comPinout", 72, 71, 73);
    for (QRadioButton* r : {rbPinoutDontcare, rbPinoutBasing, rbPinoutPinout})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                comVhStyleChange();
        });
    connect(comBasing, &QComboBox::activated, this, [this] { comBasingClick(); });
    connect(comPinout, &QComboBox::activated, this, [this] { comPinoutClick(); });
    comPinout->installEventFilter(this);

    // Query.
    AddLabel(gbQuery, QStringLiteral("Tolerance"), 16, 22);
    comTolerance = AddDropDown(gbQuery, "comTolerance", 72, 19, 57);
    for (const char* item : ToleranceItems)
        comTolerance->addItem(QLatin1String(item));
    AddLabel(gbQuery, QStringLiteral("%"), 136, 22);
    AddLabel(gbQuery, QStringLiteral("Blank OK"), 16, 48);
    cbBlanksOK = new QCheckBox(gbQuery);
    cbBlanksOK->setObjectName(QStringLiteral("cbBlanksOK"));
    cbBlanksOK->setGeometry(72, 46, 25, 17);

    // Results.
    lvwResults = new TResultView(gbResults);
    lvwResults->setObjectName(QStringLiteral("lvwResults"));
    lvwResults->setGeometry(8, 16, 505, 121);
    lvwResults->setRootIsDecorated(false);
    lvwResults->setItemsExpandable(false);
    lvwResults->setUniformRowHeights(true);
    lvwResults->setAllColumnsShowFocus(true);
    lvwResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwResults->setToolTip(QStringLiteral("Click on column headings to sort"));
    auto* header = lvwResults->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setToolTip(lvwResults->toolTip());
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { ruzedo::Guarded([&] { lvwResultsColumnClick(column); }, this); });

    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOrvaParam::reject);

    // Tab order as designed: the static criteria, pinout, query, results,
    // Find, Close, then the dynamic criteria and Stop.
    std::vector<QWidget*> order;
    for (int i = 0; i < QueryParmCount; ++i)
        if (QueryParms[std::size_t(i)].Source == TSource::Ratings) {
            order.push_back(StyleCombos[std::size_t(i)]);
            order.push_back(ValueEdits[std::size_t(i)]);
        }
    for (QWidget* w : std::initializer_list<QWidget*>{rbPinoutDontcare, rbPinoutBasing, comBasing, rbPinoutPinout,
                                                      comPinout, comTolerance, cbBlanksOK, lvwResults, btnFind,
                                                      btnCancel})
        order.push_back(w);
    for (int i = 0; i < QueryParmCount; ++i)
        if (QueryParms[std::size_t(i)].Source == TSource::ShortData) {
            order.push_back(StyleCombos[std::size_t(i)]);
            order.push_back(ValueEdits[std::size_t(i)]);
        }
    order.push_back(btnStop);
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfrmOrvaParam::FormCreate()
{
    BuildControls();
    aniTubes->LoadResource(QStringLiteral("ani_tube"));

    // The lists reflect the loaded tables; a text that fails to expand is
    // reported once and the window still opens.
    const auto& basings = Db.Basings();
    for (const auto& base : basings.BaseTypes.Lines)
        comBasing->addItem(Latin(base));
    try {
        for (std::int32_t b = 0; b < basings.Count; ++b)
            comPinout->addItem(Latin(basings.Name(b)));
    } catch (const std::exception& e) {
        ruzedo::ShowError(e, this);
    }
    // The lists are narrow as designed; their drop-downs show whole names.
    for (QComboBox* list : {comBasing, comPinout}) {
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        list->view()->setMinimumWidth(widest + 32);
    }
    comTolerance->setCurrentIndex(3);
    comBasing->setCurrentIndex(comBasing->count() > 0 ? 0 : -1);
    comPinout->setCurrentIndex(comPinout->count() > 0 ? 0 : -1);

    Query = std::make_unique<TParamSearch>(Db);
    QStringList captions;
    for (const auto& caption : Query->Columns())
        captions.append(Latin(caption));
    Results = new TResultModel(captions, this);
    lvwResults->setModel(Results);
    connect(lvwResults->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                ruzedo::Guarded([&] { lvwResultsSelectItem(selected, deselected); }, this);
            });
    ClearResults();
    UpdateEnabling();
    FormResize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// ---- Enabling --------------------------------------------------------------

QColor TfrmOrvaParam::EnabledColours(bool enabled)
{
    const QPalette palette = QApplication::palette();
    return enabled ? palette.color(QPalette::Active, QPalette::Base)
                   : palette.color(QPalette::Active, QPalette::Window);
}

void TfrmOrvaParam::SetColour(QWidget* control, bool enabled)
{
    QPalette palette = control->palette();
    const QColor colour = EnabledColours(enabled);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
        palette.setColor(group, QPalette::Button, colour);
    }
    control->setPalette(palette);
}

void TfrmOrvaParam::UpdateEnabling()
{
    for (int i = 0; i < QueryParmCount; ++i) {
        const bool enabled = !StyleCombos[std::size_t(i)]->currentText().isEmpty();
        ValueEdits[std::size_t(i)]->setEnabled(enabled);
        SetColour(ValueEdits[std::size_t(i)], enabled);
    }
    comBasing->setEnabled(rbPinoutBasing->isChecked());
    SetColour(comBasing, comBasing->isEnabled());
    comPinout->setEnabled(rbPinoutPinout->isChecked());
    SetColour(comPinout, comPinout->isEnabled());
}

void TfrmOrvaParam::comVhStyleChange()
{
    UpdateEnabling();
}

void TfrmOrvaParam::comBasingClick()
{
    rbPinoutBasing->setChecked(true);
}

void TfrmOrvaParam::comPinoutClick()
{
    rbPinoutPinout->setChecked(true);
}

bool TfrmOrvaParam::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == comPinout && event->type() == QEvent::FocusIn)
        comPinoutClick();
    return QDialog::eventFilter(watched, event);
}

// ---- The result list ---------------------------------------------------------

int TfrmOrvaParam::ColumnWidth(int column) const
{
    const auto* header = lvwResults->header();
    return header->isSectionHidden(column) ? 0 : header->sectionSize(column);
}

void TfrmOrvaParam::ClearResults()
{
    Results->Clear();
    const QFontMetrics metrics(lvwResults->font());
    auto* header = lvwResults->header();
    for (int c = 0; c < Results->columnCount(); ++c) {
        header->setSectionHidden(c, false);
        header->resizeSection(c, metrics.horizontalAdvance(Results->Captions()[c]) + ColumnPadding);
    }
}

void TfrmOrvaParam::ShowResults()
{
    ruzedo::THourglass hourglass;
    // The main window's list gets the designators in the list's order.
    {
        QStringList designators;
        designators.reserve(Results->rowCount());
        for (int r = 0; r < Results->rowCount(); ++r)
            designators.append(Results->Text(r, 1));
        emit DesignatorsFound(designators);
    }

    const QFontMetrics metrics(lvwResults->font());
    auto* header = lvwResults->header();
    lvwResults->setUpdatesEnabled(false);
    for (int c = 0; c < Results->columnCount(); ++c) {
        int widest = metrics.horizontalAdvance(Results->Captions()[c]);
        bool used = false;
        for (int r = 0; r < Results->rowCount(); ++r) {
            const QString& text = Results->Text(r, c);
            if (text.isEmpty())
                continue;
            used = true;
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
        header->setSectionHidden(c, !used);
        if (used)
            header->resizeSection(c, widest + ColumnPadding);
    }
    lvwResults->setUpdatesEnabled(true);
}

int TfrmOrvaParam::SortByText(const QStringList& a, const QStringList& b, int n)
{
    const int column = n < 0 ? 0 : n + 1;
    const int order = QString::compare(a.value(column), b.value(column), Qt::CaseSensitive);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int TfrmOrvaParam::SortByValue(const QStringList& a, const QStringList& b, int n)
{
    const int column = n < 0 ? 0 : n + 1;
    const double x = datapack::ParseValue(a.value(column).toStdString());
    const double y = datapack::ParseValue(b.value(column).toStdString());
    return x == y ? 0 : x > y ? 1 : -1;
}

void TfrmOrvaParam::lvwResultsColumnClick(int column)
{
    const QStringList& captions = Results->Captions();
    if (column < 0 || column >= captions.size())
        throw std::runtime_error("Error: column not found");
    const QString& caption = captions[column];
    const bool asText = column <= 4 || caption == QLatin1String("Class") || caption == QLatin1String("Notes");
    const int n = column - 1;
    ruzedo::THourglass hourglass;
    if (asText)
        Results->Sort([n](const QStringList& a, const QStringList& b) { return SortByText(a, b, n); });
    else
        Results->Sort([n](const QStringList& a, const QStringList& b) { return SortByValue(a, b, n); });
}

void TfrmOrvaParam::lvwResultsSelectItem(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Each change of a row's selection shows that row's tube; moving the
    // selection therefore ends with the newly selected tube.
    int row = -1;
    if (!selected.indexes().isEmpty())
        row = selected.indexes().last().row();
    else if (!deselected.indexes().isEmpty())
        row = deselected.indexes().last().row();
    if (row < 0 || row >= Results->rowCount())
        return;
    const QString designator = Results->Text(row, 1);
    emit ShowDesignatorRequested(designator);
    emit DesignatorShown(designator);
}

// ---- The run -----------------------------------------------------------------

void TfrmOrvaParam::btnFindClick()
{
    ruzedo::Guarded([this] { RunSearch(); }, this);
    if (CloseAfterRun && !IsRunning) {
        CloseAfterRun = false;
        QDialog::reject();
    }
}

void TfrmOrvaParam::btnStopClick()
{
    if (Query)
        Query->StopSearch = true;
}

void TfrmOrvaParam::RunSearch()
{
    if (IsRunning || !Query)
        return; // Stop covers Find, but a key press could still reach it
    TControls controls(*this);
    if (TParamSearch::NoFilters(controls)) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning, QLatin1String(NoFiltersWarning), this);
        return;
    }

    IsRunning = true;
    struct TIdleAgain {
        TfrmOrvaParam& Form;
        ~TIdleAgain()
        {
            Form.aniTubes->Stop();
            Form.aniTubes->hide();
            Form.ProgressBar1->hide();
            Form.btnStop->hide();
            Form.IsRunning = false;
            if (Form.btnStop->hasFocus() || !Form.focusWidget())
                Form.btnFind->setFocus();
        }
    };
    TIdleAgain idle{*this};
    aniTubes->show();
    aniTubes->Play(1, 4);
    ruzedo::THourglass hourglass;
    btnStop->show();
    btnStop->raise();
    btnStop->setFocus();
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    {
        // The observer holds the rows back until the run ends, so the list
        // is not repainted row by row.
        TObserver observer(*this);
        Query->Run(controls, observer);
        observer.Flush();
    }
    ShowResults();
}

// ---- Showing, closing, layout ------------------------------------------------

void TfrmOrvaParam::FormActivate()
{
    UpdateEnabling();
    if (Results && Results->rowCount() > 0)
        ShowResults();
}

void TfrmOrvaParam::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ruzedo::Guarded([this] { FormActivate(); }, this);
}

void TfrmOrvaParam::reject()
{
    // Close during a run takes effect when the run has ended.
    if (IsRunning) {
        CloseAfterRun = true;
        return;
    }
    QDialog::reject();
}

void TfrmOrvaParam::closeEvent(QCloseEvent* event)
{
    if (IsRunning) {
        CloseAfterRun = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmOrvaParam::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmOrvaParam::FormResize()
{
    if (!gbResults)
        return;
    const int outerWidth = width() + DesignedBorderWidth;
    const int t = (outerWidth - 35) / 3;
    for (QWidget* w : std::initializer_list<QWidget*>{gbStatic, gbDynamic, gbPinout, gbQuery, ProgressBar1})
        w->resize(t, w->height());
    gbResults->resize(outerWidth - 21, gbResults->height());
    gbDynamic->move(t + 15, gbDynamic->y());
    gbPinout->move(2 * t + 22, gbPinout->y());
    gbQuery->move(gbPinout->x(), gbQuery->y());
    ProgressBar1->move(gbPinout->x(), ProgressBar1->y());
    aniTubes->move((gbPinout->width() - aniTubes->width()) / 2 + gbPinout->x(), aniTubes->y());
    const int b = btnFind->width() + 8 + btnCancel->width();
    const int buttonsLeft = gbPinout->x() + (gbPinout->width() - b) / 2;
    btnStop->move(buttonsLeft, btnStop->y());
    btnFind->move(buttonsLeft, btnFind->y());
    btnCancel->move(btnStop->x() + btnStop->width() + 8, btnCancel->y());
    gbResults->resize(gbResults->width(), height() - gbResults->y() - 8);
    lvwResults->resize(gbResults->width() - 16, gbResults->height() - 16);
}
