// SPDX-License-Identifier: GPL-3.0-or-later
#include "fParam.h"
#include "ui_fParam.h"

#include "ResultModel.h"
#include "ResultView.h"
#include "anim/TAnimate.h"

#include "paramsearch/core/ResultCsv.h"
#include "platform/Files.h"
#include "platform/HelpContext.h"
#include "platform/ListCopy.h"
#include "platform/Messages.h"
#include "platform/SettingKeys.h"
#include "platform/Shell.h"
#include "tubeview/core/BaseNames.h"
#include "tubeview/core/TubeKind.h"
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
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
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
// The outer height the design adds above the client area: 470 - 443 = 27.
constexpr int DesignedCaptionHeight = MinimumOuterHeight - DesignedClientHeight;

constexpr int ColumnPadding = 14;   // list columns: text width + 14
// "Export..." stands above "Close", where the animation plays during a run,
// clear of the progress bar shown before the first run.
constexpr int ExportGap = 4;
constexpr int ExportHelpContext = 71;
constexpr int KindHelpContext = 47;
// The text a drop-down of bases or basings shows for an item: its name and
// what it is known as.
constexpr int KnownNameRole = Qt::UserRole + 1;

// Draws a drop-down's items with their KnownNameRole text where they have one.
class TKnownNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the option from the model first; only the drawn text is replaced, so
    // currentText and findText still see the item's own text, the pack's name.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString known = index.data(KnownNameRole).toString();
        if (!known.isEmpty())
            option->text = known;
    }
};

// Help topics by context number: F1 asks for the number of the focused
// control or of its nearest parent that carries one.
void SetHelp(QWidget* widget, int context)
{
    ruzedo::SetHelpContext(widget, context);
}

// The length is passed, so every byte of the std::string is taken, one character per byte, without
// stopping at a zero byte.
QString Latin(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

// ---- What the run reads and tells ------------------------------------------

// The run reads the criteria straight from the controls, every time.
class TfrmOrvaParam::TControls : public TQueryControls {
public:
    // Holds the form by reference and keeps no copies: every call reads the widget as it stands at
    // that moment.
    explicit TControls(const TfrmOrvaParam& form) : Form(form) {}

    std::string StyleText(int parm) const override
    {
        // StyleCombos and ValueEdits are filled in BuildControls in the order of QueryParms, so
        // parm must lie in 0..12.
        return Form.StyleCombos[std::size_t(parm)]->currentText().toStdString();
    }
    std::string ValueText(int parm) const override
    {
        return Form.ValueEdits[std::size_t(parm)]->text().toStdString();
    }
    bool BlanksOK() const override { return Form.ui->cbBlanksOK->isChecked(); }
    TPinoutChoice PinoutChoice() const override
    {
        if (Form.ui->rbPinoutBasing->isChecked())
            return TPinoutChoice::Basing;
        if (Form.ui->rbPinoutPinout->isChecked())
            return TPinoutChoice::Pinout;
        return TPinoutChoice::DontCare;
    }
    std::string BasingText() const override { return Form.ui->comBasing->currentText().toStdString(); }
    std::string PinoutText() const override { return Form.ui->comPinout->currentText().toStdString(); }
    std::string KindText() const override
    {
        // Before BuildKindChoice has made comKind this answers any kind; afterwards the item data
        // is a kind's key, or an empty text for "Any".
        return Form.comKind ? Form.comKind->currentData().toString().toStdString() : std::string();
    }
    double Tolerance() const override
    {
        // The tolerance list's text is parsed as any typed value is.
        return datapack::ParseValue(Form.ui->comTolerance->currentText().toStdString());
    }

private:
    const TfrmOrvaParam& Form;
};

// Rows wait here while the run goes on and reach the list in one batch,
// also when an error ends the run.
class TfrmOrvaParam::TObserver : public TRunObserver {
public:
    explicit TObserver(TfrmOrvaParam& form) : Form(form) {}
    // Flushing here hands over the rows found so far also when Run throws and the observer is
    // destroyed during the unwinding.
    ~TObserver() override { Flush(); }

    void Started(std::int32_t designatorCount) override
    {
        // Pending events run first, so Stop, already shown and focused, can be pressed; then the
        // list is emptied.
        QCoreApplication::processEvents();
        Form.Results->Clear();
        // At least 1, so a table with no designators gives the bar a range of 0..1 instead of
        // 0..0, which QProgressBar shows as busy.
        Form.ui->ProgressBar1->setMaximum(std::max(designatorCount, 1));
    }
    void AddResult(const TQueryResult& result) override
    {
        // Only as many cells as the model has columns are copied; the captions come from
        // Query->Columns(), 5 + R + S + 1, which stays within MaxCells (40).
        const int columns = Form.Results->columnCount();
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(Latin(result.Cells[std::size_t(c)]));
        Pending.push_back(std::move(row));
    }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    void SetProgress(std::int32_t position) override { Form.ui->ProgressBar1->setValue(position); }

    void Flush()
    {
        // Pending is cleared after the move, so the second Flush, the one the destructor does
        // after RunSearch's own, appends nothing.
        Form.Results->Append(std::move(Pending));
        Pending.clear();
    }

private:
    TfrmOrvaParam& Form;
    std::vector<QStringList> Pending;
};

// ---- Creation --------------------------------------------------------------

TfrmOrvaParam::TfrmOrvaParam(datapack::TDatabase& db, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmOrvaParam>()), Db(db)
{
    ui->setupUi(this);
    // 566 - 8 and 470 - 27, that is 558 by 443: the designed client area.
    setMinimumSize(MinimumOuterWidth - DesignedBorderWidth, MinimumOuterHeight - DesignedCaptionHeight);
    SetHelp(this, 32);
    ruzedo::Guarded([this] { FormCreate(); }, this);
}

TfrmOrvaParam::~TfrmOrvaParam() = default;

void TfrmOrvaParam::BuildControls()
{
    // Every control takes the window's font: the designed 11-pixel font in
    // the face of the theme's message-box font.
    QFont face = font();
    // The family comes from the font Qt keeps for message-box labels; the pixel size is then fixed
    // at 11.
    face.setFamilies({QApplication::font("QMessageBoxLabel").family()});
    face.setPixelSize(11);
    setFont(face);

    SetHelp(ui->gbStatic, 41);
    SetHelp(ui->gbDynamic, 42);
    SetHelp(ui->gbPinout, 43);
    SetHelp(ui->gbQuery, 44);
    SetHelp(ui->gbResults, 46);
    SetHelp(ui->btnCancel, 45);
    SetHelp(ui->btnStop, 45);

    // Captions take the width of their text in the face in use.
    for (QLabel* match : {ui->labMatchStatic, ui->labMatchDynamic})
        match->resize(match->width(), match->sizeHint().height());
    for (QLabel* caption : {ui->labValueStatic, ui->labValueDynamic, ui->labTolerance, ui->labPercent, ui->labBlanksOK})
        caption->adjustSize();

    // The criteria, in the order of QueryParms.
    StyleCombos = {ui->comVhStyle, ui->comIhStyle, ui->comVaMaxStyle, ui->comVg2MaxStyle, ui->comPaMaxStyle,
                   ui->comPg2MaxStyle, ui->comIkMaxStyle, ui->comCgkStyle, ui->comCakStyle, ui->comCgaStyle,
                   ui->comRaStyle, ui->comSStyle, ui->comMuStyle};
    ValueEdits = {ui->edtVh, ui->edtIh, ui->edtVaMax, ui->edtVg2Max, ui->edtPaMax, ui->edtPg2Max, ui->edtIkMax,
                  ui->edtCgk, ui->edtCak, ui->edtCga, ui->edtRa, ui->edtS, ui->edtMu};
    QLabel* const captions[QueryParmCount] = {ui->labVh, ui->labIh, ui->labVaMax, ui->labVg2Max, ui->labPaMax,
                                              ui->labPg2Max, ui->labIkMax, ui->labCgk, ui->labCak, ui->labCga,
                                              ui->labRa, ui->labS, ui->labMu};
    for (int i = 0; i < QueryParmCount; ++i) {
        // A caption wider than the designed font's ("Vg2 max") moves left
        // rather than run under its style list.
        QLabel* label = captions[i];
        label->adjustSize();
        // A label whose right edge passes x = 60 is moved to end at 60, but no further left than
        // 4: a width of 70 gives max(4, -10) = 4.
        if (label->x() + label->width() > 60)
            label->move(std::max(4, 60 - label->width()), label->y());
        // Every style list runs the same handler, so a change to any criterion's style updates the
        // enabling of all value edits.
        connect(StyleCombos[std::size_t(i)], &QComboBox::currentIndexChanged, this, [this] { comVhStyleChange(); });
    }

    // Pinout.
    for (QRadioButton* r : {ui->rbPinoutDontcare, ui->rbPinoutBasing, ui->rbPinoutPinout})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires for the button going off as well as the one going on; acting only on
            // "on" updates once per change.
            if (on)
                comVhStyleChange();
        });
    // Choosing a base or a basing checks its radio button, and that button's toggled handler then
    // updates the enabling.
    connect(ui->comBasing, &QComboBox::activated, this, [this] { comBasingClick(); });
    connect(ui->comPinout, &QComboBox::activated, this, [this] { comPinoutClick(); });
    // Watched so that focusing the basing list also checks the Pinout button, in eventFilter.
    ui->comPinout->installEventFilter(this);

    // Results.
    auto* header = ui->lvwResults->header();
    // Columns keep the widths ClearResults and ShowResults give them; the user may still drag
    // them, and clicking a heading sorts through lvwResultsColumnClick.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setToolTip(ui->lvwResults->toolTip());
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { ruzedo::Guarded([&] { lvwResultsColumnClick(column); }, this); });

    connect(ui->btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmOrvaParam::reject);
}

void TfrmOrvaParam::FormCreate()
{
    BuildControls();
    ui->aniTubes->LoadResource(QStringLiteral("ani_tube"));

    // The lists reflect the loaded tables; a text that fails to expand is
    // reported once and the window still opens.
    const auto& basings = Db.Basings();
    // The base types are added outside the try; only the basing names, which are expanded from the
    // pack's texts, can throw here.
    for (const auto& base : basings.BaseTypes.Lines)
        ui->comBasing->addItem(Latin(base));
    try {
        for (std::int32_t b = 0; b < basings.Count; ++b)
            ui->comPinout->addItem(Latin(basings.Name(b)));
    } catch (const std::exception& e) {
        // A failure leaves the basing list with the names added before it.
        ruzedo::ShowError(e, this);
    }
    // The lists are narrow as designed; their drop-downs show whole names.
    for (QComboBox* list : {ui->comBasing, ui->comPinout}) {
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        // Text width plus 32 pixels; DescribeBases sets this again from the longer shown texts.
        list->view()->setMinimumWidth(widest + 32);
    }
    DescribeBases();
    BuildKindChoice();
    ui->comTolerance->setCurrentIndex(3);
    // An empty list gets index -1, so no item is current.
    ui->comBasing->setCurrentIndex(ui->comBasing->count() > 0 ? 0 : -1);
    ui->comPinout->setCurrentIndex(ui->comPinout->count() > 0 ? 0 : -1);

    // The search is made after the lists are filled; its column captions become the result model's
    // headings.
    Query = std::make_unique<TParamSearch>(Db);
    QStringList captions;
    for (const auto& caption : Query->Columns())
        captions.append(Latin(caption));
    Results = new TResultModel(captions, this);
    Results->SetHeadingHint(ui->lvwResults->toolTip());
    ui->lvwResults->setModel(Results);
    // The selection model exists only once the model is set, so the connection follows setModel.
    connect(ui->lvwResults->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                ruzedo::Guarded([&] { lvwResultsSelectItem(selected, deselected); }, this);
            });
    // The export button must exist before ClearResults, which ends by setting its enabling, and
    // before FormResize places it.
    BuildExportAndCopy();
    ClearResults();
    UpdateEnabling();
    FormResize();
    // Centred on the primary screen's available area, once the sizes above are in place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The names users know a base by, and what a basing's house code stands
// for, as a second column of the drop-downs and as the lists' tips; the
// items' own texts stay the pack's names, which the search compares.
void TfrmOrvaParam::DescribeBases()
{
    // Items with no description keep their plain text and no tip; each list gets its own delegate,
    // parented to the list.
    auto explain = [](QComboBox* list, const auto& describe) {
        for (int i = 0; i < list->count(); ++i) {
            const QString what = describe(i);
            if (what.isEmpty())
                continue;
            list->setItemData(i, what, Qt::ToolTipRole);
            list->setItemData(i, list->itemText(i) + QStringLiteral("  \u2014  ") + what, KnownNameRole);
        }
        list->setItemDelegate(new TKnownNameDelegate(list));
    };
    explain(ui->comBasing, [this](int i) {
        return Latin(tubeview::KnownBaseNames(ui->comBasing->itemText(i).toStdString()));
    });
    const auto& basings = Db.Basings();
    // Item i of the basing list is taken as basing i, the order FormCreate filled it in. Base X,
    // known name K and description D give "X (K): D"; no K gives "X: D"; neither gives "X".
    explain(ui->comPinout, [&](int i) {
        try {
            const QString base = Latin(basings.BaseName(i));
            const QString known = Latin(tubeview::KnownBaseNames(base.toStdString()));
            const QString description = Latin(basings.Description(i));
            return (known.isEmpty() ? base : base + QStringLiteral(" (") + known + QLatin1Char(')')) +
                   (description.isEmpty() ? QString() : QStringLiteral(": ") + description);
        } catch (const std::exception&) {
            // An empty text leaves that item without a tip or second column.
            return QString(); // reported when the list was filled
        }
    });
    for (QComboBox* list : {ui->comBasing, ui->comPinout}) {
        int widest = 0;
        for (int i = 0; i < list->count(); ++i) {
            const QString shown = list->itemData(i, KnownNameRole).toString();
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(shown.isEmpty() ? list->itemText(i) : shown));
        }
        // Capped at 640 pixels so that long descriptions do not make the drop-down wider than
        // that.
        list->view()->setMinimumWidth(std::min(widest + 32, 640));
    }
}

void TfrmOrvaParam::BuildKindChoice()
{
    auto* label = new QLabel(tr("Kind of tube"), ui->gbDynamic);
    label->setObjectName(QStringLiteral("labKind"));
    label->move(16, 120);
    label->adjustSize();
    comKind = new QComboBox(ui->gbDynamic);
    comKind->setObjectName(QStringLiteral("comKind"));
    // Spans the group less 16 pixels on each side; FormResize keeps that margin when the group is
    // resized.
    comKind->setGeometry(16, 138, ui->gbDynamic->width() - 32, 21);
    comKind->addItem(tr("Any"), QString());
    for (const auto& kind : tubeview::TubeKinds())
        comKind->addItem(tr(kind.Text), QLatin1String(kind.Key));
    comKind->setToolTip(tr("Only tubes of this kind, as the pins, the basing and the name say; Any takes every tube"));
    label->setBuddy(comKind);
    SetHelp(label, KindHelpContext);
    SetHelp(comKind, KindHelpContext);
}

// ---- Enabling --------------------------------------------------------------

QColor TfrmOrvaParam::EnabledColours(bool enabled)
{
    const QPalette palette = QApplication::palette();
    // Enabled controls take the palette's Base colour and disabled ones its Window colour, both
    // from the active group.
    return enabled ? palette.color(QPalette::Active, QPalette::Base)
                   : palette.color(QPalette::Active, QPalette::Window);
}

void TfrmOrvaParam::SetColour(QWidget* control, bool enabled)
{
    QPalette palette = control->palette();
    const QColor colour = EnabledColours(enabled);
    // All three groups and both the Base and Button roles are set, so edits and drop-downs show
    // the same colour whether the window is active and whether the control is enabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
        palette.setColor(group, QPalette::Button, colour);
    }
    control->setPalette(palette);
}

void TfrmOrvaParam::UpdateEnabling()
{
    for (int i = 0; i < QueryParmCount; ++i) {
        // A criterion counts as active only when its style text is not empty, the same test the
        // run makes; its value edit follows that.
        const bool enabled = !StyleCombos[std::size_t(i)]->currentText().isEmpty();
        ValueEdits[std::size_t(i)]->setEnabled(enabled);
        SetColour(ValueEdits[std::size_t(i)], enabled);
    }
    // Each list is usable only while its radio button is checked.
    ui->comBasing->setEnabled(ui->rbPinoutBasing->isChecked());
    SetColour(ui->comBasing, ui->comBasing->isEnabled());
    ui->comPinout->setEnabled(ui->rbPinoutPinout->isChecked());
    SetColour(ui->comPinout, ui->comPinout->isEnabled());
}

void TfrmOrvaParam::comVhStyleChange()
{
    UpdateEnabling();
}

void TfrmOrvaParam::comBasingClick()
{
    ui->rbPinoutBasing->setChecked(true);
}

void TfrmOrvaParam::comPinoutClick()
{
    ui->rbPinoutPinout->setChecked(true);
}

bool TfrmOrvaParam::eventFilter(QObject* watched, QEvent* event)
{
    // The event is always passed on to the base class and never consumed here.
    if (watched == ui->comPinout && event->type() == QEvent::FocusIn)
        comPinoutClick();
    return QDialog::eventFilter(watched, event);
}

// ---- The result list ---------------------------------------------------------

int TfrmOrvaParam::ColumnWidth(int column) const
{
    const auto* header = ui->lvwResults->header();
    // A hidden column counts as 0 pixels wide.
    return header->isSectionHidden(column) ? 0 : header->sectionSize(column);
}

void TfrmOrvaParam::ClearResults()
{
    Results->Clear();
    const QFontMetrics metrics(ui->lvwResults->font());
    auto* header = ui->lvwResults->header();
    for (int c = 0; c < Results->columnCount(); ++c) {
        // Every column is shown again at its caption's width plus 14, as before a first run.
        header->setSectionHidden(c, false);
        header->resizeSection(c, metrics.horizontalAdvance(Results->Captions()[c]) + ColumnPadding);
    }
    UpdateExportEnabling();
}

void TfrmOrvaParam::ShowResults()
{
    ruzedo::THourglass hourglass;
    // The main window's list gets the designators in the list's order.
    {
        // Column 1 holds the designator; they go out in the list's current order, sorting
        // included.
        QStringList designators;
        designators.reserve(Results->rowCount());
        for (int r = 0; r < Results->rowCount(); ++r)
            designators.append(Results->Text(r, 1));
        emit DesignatorsFound(designators);
    }

    const QFontMetrics metrics(ui->lvwResults->font());
    auto* header = ui->lvwResults->header();
    // Painting is held off while the sections are hidden and resized one by one.
    ui->lvwResults->setUpdatesEnabled(false);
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
        // A column with no non-empty cell is hidden, the same rule the CSV export uses to leave a
        // column out.
        header->setSectionHidden(c, !used);
        if (used)
            header->resizeSection(c, widest + ColumnPadding);
    }
    ui->lvwResults->setUpdatesEnabled(true);
    UpdateExportEnabling();
}

int TfrmOrvaParam::SortByText(const QStringList& a, const QStringList& b, int n)
{
    // n is the clicked column less 1, so n + 1 gives that column back; column 0, with n = -1, maps
    // to 0 as well.
    const int column = n < 0 ? 0 : n + 1;
    // Case-sensitive order, reduced to -1, 0 or 1.
    const int order = QString::compare(a.value(column), b.value(column), Qt::CaseSensitive);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int TfrmOrvaParam::SortByValue(const QStringList& a, const QStringList& b, int n)
{
    const int column = n < 0 ? 0 : n + 1;
    const double x = datapack::ParseValue(a.value(column).toStdString());
    const double y = datapack::ParseValue(b.value(column).toStdString());
    // Cells are compared as numbers read with ParseValue; equal values sort as equal.
    return x == y ? 0 : x > y ? 1 : -1;
}

void TfrmOrvaParam::lvwResultsColumnClick(int column)
{
    const QStringList& captions = Results->Captions();
    if (column < 0 || column >= captions.size())
        throw std::runtime_error("Error: column not found");
    const QString& caption = captions[column];
    // The first five columns (Match, Designator, Type, Basing, Pinout) and the Class and Notes
    // columns sort as text; every other column sorts by value.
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
    // selection therefore ends with the newly selected tube. With several
    // rows selected (Shift, Ctrl, Ctrl+A, for copying or the comparison)
    // only the row clicked, the current one, shows its tube, and only when
    // the change took it in or let it go: Ctrl+A shows nothing new.
    const auto* selection = ui->lvwResults->selectionModel();
    // Three cases: one row selected, that row; several, the current row when this change took it
    // in or let it go; none, the last row let go, so clearing the selection still shows a tube.
    const QModelIndexList rows = selection->selectedRows();
    int row = -1;
    if (rows.size() == 1) {
        row = rows.first().row();
    } else if (rows.size() > 1) {
        const QModelIndex current = selection->currentIndex();
        if (current.isValid() && (selected.contains(current) || deselected.contains(current)))
            row = current.row();
    } else if (!deselected.indexes().isEmpty()) {
        row = deselected.indexes().last().row();
    }
    // A change that gives no row, or a row outside the list, shows nothing.
    if (row < 0 || row >= Results->rowCount())
        return;
    const QString designator = Results->Text(row, 1);
    emit ShowDesignatorRequested(designator);
    emit DesignatorShown(designator);
}

// ---- The run -----------------------------------------------------------------

void TfrmOrvaParam::btnFindClick()
{
    // The close is done here, after RunSearch has returned, also when it ended with an error,
    // because TIdleAgain has cleared IsRunning by then.
    ruzedo::Guarded([this] { RunSearch(); }, this);
    if (CloseAfterRun && !IsRunning) {
        CloseAfterRun = false;
        QDialog::reject();
    }
}

void TfrmOrvaParam::btnStopClick()
{
    // Only the flag is set; the click reaches here through the events the run lets through, and
    // Run tests the flag before the next designator.
    if (Query)
        Query->StopSearch = true;
}

void TfrmOrvaParam::RunSearch()
{
    if (IsRunning || !Query)
        return; // Stop covers Find, but a key press could still reach it
    TControls controls(*this);
    // Without any filter a warning is shown and nothing changes: IsRunning is not set and the list
    // keeps its rows.
    if (TParamSearch::NoFilters(controls)) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning, QLatin1String(NoFiltersWarning), this);
        return;
    }

    IsRunning = true;
    // Its destructor puts the window back to idle on every way out of RunSearch from here on, an
    // exception from Run or ShowResults included.
    struct TIdleAgain {
        TfrmOrvaParam& Form;
        ~TIdleAgain()
        {
            Form.ui->aniTubes->Stop();
            Form.ui->aniTubes->hide();
            Form.ui->ProgressBar1->hide();
            Form.ui->btnStop->hide();
            Form.IsRunning = false;
            Form.btnExport->show();
            // Focus returns to Find when Stop, now hidden, had it or when nothing has it.
            if (Form.ui->btnStop->hasFocus() || !Form.focusWidget())
                Form.ui->btnFind->setFocus();
        }
    };
    TIdleAgain idle{*this};
    btnExport->hide(); // the animation takes its place
    ui->aniTubes->show();
    ui->aniTubes->Play(1, 4);
    ruzedo::THourglass hourglass;
    ui->btnStop->show();
    ui->btnStop->raise();
    // Stop takes the focus, so Enter or Space stops the run.
    ui->btnStop->setFocus();
    ui->ProgressBar1->setValue(0);
    ui->ProgressBar1->show();
    {
        // The observer holds the rows back until the run ends, so the list
        // is not repainted row by row.
        TObserver observer(*this);
        // Run throws EQueryError to end the run; the observer's destructor then hands over the
        // rows found so far and ShowResults is skipped.
        Query->Run(controls, observer);
        observer.Flush();
    }
    // Hands the designators to the main window, then hides the empty columns and widens the others
    // to fit.
    ShowResults();
}

// ---- Showing, closing, layout ------------------------------------------------

void TfrmOrvaParam::FormActivate()
{
    // Runs on each show the program makes; with rows in the list the columns are measured again
    // and the designators sent again.
    UpdateEnabling();
    if (Results && Results->rowCount() > 0)
        ShowResults();
}

void TfrmOrvaParam::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows that come from the window system, such as restoring a minimised window, skip
    // FormActivate.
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
    // The window manager's close is held off in the same way and done by btnFindClick after the
    // run.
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
    if (!ui->gbResults) // not built yet
        return;
    // Three columns of groups: at width 558 the outer width is 566, t = (566 - 35) / 3 = 177,
    // gbDynamic starts at 192 and gbPinout at 376.
    const int outerWidth = width() + DesignedBorderWidth;
    const int t = (outerWidth - 35) / 3;
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->gbStatic, ui->gbDynamic, ui->gbPinout, ui->gbQuery, ui->ProgressBar1})
        w->resize(t, w->height());
    ui->gbResults->resize(outerWidth - 21, ui->gbResults->height());
    ui->gbDynamic->move(t + 15, ui->gbDynamic->y());
    if (comKind)
        comKind->resize(ui->gbDynamic->width() - 32, comKind->height());
    ui->gbPinout->move(2 * t + 22, ui->gbPinout->y());
    ui->gbQuery->move(ui->gbPinout->x(), ui->gbQuery->y());
    ui->ProgressBar1->move(ui->gbPinout->x(), ui->ProgressBar1->y());
    ui->aniTubes->move((ui->gbPinout->width() - ui->aniTubes->width()) / 2 + ui->gbPinout->x(), ui->aniTubes->y());
    // Find and Cancel, with 8 pixels between them, are centred under gbPinout; Stop takes Find's
    // place, and Cancel is placed from Stop's position.
    const int b = ui->btnFind->width() + 8 + ui->btnCancel->width();
    const int buttonsLeft = ui->gbPinout->x() + (ui->gbPinout->width() - b) / 2;
    ui->btnStop->move(buttonsLeft, ui->btnStop->y());
    ui->btnFind->move(buttonsLeft, ui->btnFind->y());
    ui->btnCancel->move(ui->btnStop->x() + ui->btnStop->width() + 8, ui->btnCancel->y());
    // The results group runs to 8 pixels above the bottom edge, and the list fills it less 16
    // pixels each way.
    ui->gbResults->resize(ui->gbResults->width(), height() - ui->gbResults->y() - 8);
    ui->lvwResults->resize(ui->gbResults->width() - 16, ui->gbResults->height() - 16);
    if (btnExport)
        btnExport->move(ui->btnCancel->x(), ExportTop());
}

// ---- Export, copy, the comparison, what is remembered --------------------------

int TfrmOrvaParam::ExportTop() const
{
    // bottom() is the last row of pixels, hence the + 1; the larger of the two positions keeps the
    // button clear of the query group whatever the height.
    const int belowQuery = ui->gbQuery->geometry().bottom() + 1 + ExportGap;
    const int aboveProgress = ui->ProgressBar1->y() - ui->btnCancel->height() - ExportGap;
    return std::max(belowQuery, aboveProgress);
}

void TfrmOrvaParam::BuildExportAndCopy()
{
    btnExport = new QPushButton(tr("Export..."), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    // It takes Cancel's size and is placed above it, at Cancel's x.
    btnExport->setGeometry(ui->btnCancel->x(), ExportTop(), ui->btnCancel->width(), ui->btnCancel->height());
    btnExport->setAutoDefault(false);
    btnExport->setToolTip(tr("Save the results as a CSV file for a spreadsheet"));
    SetHelp(btnExport, ExportHelpContext);
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });

    popResults = new QMenu(ui->lvwResults);
    popResults->setObjectName(QStringLiteral("popResults"));
    QAction* add = popResults->addAction(tr("Add to comparison"));
    add->setObjectName(QStringLiteral("AddToComparison1"));
    ruzedo::InstallListCopy(ui->lvwResults, popResults);
    QAction* exportAll = popResults->addAction(tr("Export..."));
    exportAll->setObjectName(QStringLiteral("Export1"));
    connect(add, &QAction::triggered, this, [this] { popResultsAddToComparison(MenuRow); });
    connect(exportAll, &QAction::triggered, this, [this] { btnExportClick(); });
    ui->lvwResults->setContextMenuPolicy(Qt::CustomContextMenu);
    // MenuRow holds the row under the pointer while the menu is open; exec returns only after any
    // action has run, so the Add handler reads MenuRow before it is reset.
    connect(ui->lvwResults, &QWidget::customContextMenuRequested, this, [this, add, exportAll](const QPoint& at) {
        MenuRow = ui->lvwResults->indexAt(at);
        add->setEnabled(MenuRow.isValid() || ui->lvwResults->selectionModel()->hasSelection());
        // Export needs rows and no run, as the button does.
        exportAll->setEnabled(Results->rowCount() > 0 && !IsRunning);
        popResults->exec(ui->lvwResults->viewport()->mapToGlobal(at));
        MenuRow = QModelIndex();
    });
}

void TfrmOrvaParam::UpdateExportEnabling()
{
    if (btnExport)
        btnExport->setEnabled(Results && Results->rowCount() > 0);
}

void TfrmOrvaParam::ExportResults(const QString& path) const
{
    // The result texts came in from the pack one byte per character, so for its 7-bit texts
    // toStdString gives back the same bytes the tool writes.
    std::vector<std::string> captions;
    for (const QString& caption : Results->Captions())
        captions.push_back(caption.toStdString());
    std::vector<std::vector<std::string>> rows;
    rows.reserve(std::size_t(Results->rowCount()));
    for (int r = 0; r < Results->rowCount(); ++r) {
        std::vector<std::string> cells;
        for (const QString& text : Results->Row(r))
            cells.push_back(text.toStdString());
        rows.push_back(std::move(cells));
    }
    ruzedo::WriteWholeFile(path, QByteArray::fromStdString(paramsearch::ResultsCsv(captions, rows)));
}

void TfrmOrvaParam::btnExportClick()
{
    ruzedo::Guarded([this] {
        // The same tests as the enabling, in case the action is triggered anyway.
        if (IsRunning || !Results || Results->rowCount() == 0)
            return;
        const QString path = ruzedo::AskSaveFileName(this, tr("Export the results"), QStringLiteral("search.csv"),
                                                     tr("CSV files (*.csv);;All files (*)"));
        // An empty path means the dialog was cancelled.
        if (!path.isEmpty())
            ExportResults(path);
    }, this);
}

void TfrmOrvaParam::popResultsAddToComparison(const QModelIndex& at)
{
    ruzedo::Guarded([&] {
        QStringList designators;
        // The selected rows go first; the row under the pointer counts only when nothing is
        // selected.
        for (const QModelIndex& row : ui->lvwResults->selectionModel()->selectedRows())
            designators << Results->Text(row.row(), 1);
        if (designators.isEmpty() && at.isValid())
            designators << Results->Text(at.row(), 1);
        if (!designators.isEmpty())
            emit AddToComparisonRequested(designators);
    }, this);
}

namespace {

QString CriterionKey(int parm, const char* what)
{
    // Keys are built from each criterion's control stem, so a criterion keeps its settings if the
    // order of QueryParms changes.
    return ruzedo::settingkeys::SearchCriterion(QueryParms[std::size_t(parm)].Name, what);
}

// A remembered text counts only when the list still offers it.
void ChooseText(QComboBox* list, const QVariant& value)
{
    if (!value.isValid())
        return;
    // Exact and case-sensitive; a text the list no longer offers leaves the current choice as it
    // is.
    const int index = list->findText(value.toString(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0)
        list->setCurrentIndex(index);
}

} // namespace

void TfrmOrvaParam::SaveSettings(QSettings& settings) const
{
    using namespace ruzedo::settingkeys;
    for (int i = 0; i < QueryParmCount; ++i) {
        settings.setValue(CriterionKey(i, ruzedo::settingkeys::SearchCriterionMatch), StyleCombos[std::size_t(i)]->currentText());
        settings.setValue(CriterionKey(i, ruzedo::settingkeys::SearchCriterionValue), ValueEdits[std::size_t(i)]->text());
    }
    settings.setValue(Key(SearchTolerance), ui->comTolerance->currentText());
    settings.setValue(Key(SearchBlanksOK), ui->cbBlanksOK->isChecked());
    // The pinout choice is stored as a word, which LoadSettings maps back to a button.
    const char* choice = ui->rbPinoutBasing->isChecked()   ? "basing"
                         : ui->rbPinoutPinout->isChecked() ? "pinout"
                                                           : "any";
    settings.setValue(Key(SearchPinoutChoice), QLatin1String(choice));
    settings.setValue(Key(SearchBase), ui->comBasing->currentText());
    settings.setValue(Key(SearchBasing), ui->comPinout->currentText());
    // The kind is stored by its key, not its translated text.
    settings.setValue(Key(SearchKind), comKind->currentData().toString());
    settings.setValue(Key(SearchGeometry), saveGeometry());
}

void TfrmOrvaParam::LoadSettings(const QSettings& settings)
{
    using namespace ruzedo::settingkeys;
    // As the main window's: what cannot be read is refused, the size stays.
    restoreGeometry(settings.value(Key(SearchGeometry)).toByteArray());
    for (int i = 0; i < QueryParmCount; ++i) {
        ChooseText(StyleCombos[std::size_t(i)], settings.value(CriterionKey(i, ruzedo::settingkeys::SearchCriterionMatch)));
        const QVariant value = settings.value(CriterionKey(i, ruzedo::settingkeys::SearchCriterionValue));
        if (value.isValid())
            ValueEdits[std::size_t(i)]->setText(value.toString().left(ValueEdits[std::size_t(i)]->maxLength()));
    }
    ChooseText(ui->comTolerance, settings.value(Key(SearchTolerance)));
    // With no stored value the box keeps its present state.
    ui->cbBlanksOK->setChecked(settings.value(Key(SearchBlanksOK), ui->cbBlanksOK->isChecked()).toBool());
    ChooseText(ui->comBasing, settings.value(Key(SearchBase)));
    ChooseText(ui->comPinout, settings.value(Key(SearchBasing)));
    if (const int kind = comKind->findData(settings.value(Key(SearchKind)).toString()); kind >= 0)
        comKind->setCurrentIndex(kind);
    const QString choice = settings.value(Key(SearchPinoutChoice)).toString();
    // An unknown or missing word leaves the radio buttons as they are.
    if (choice == QLatin1String("basing"))
        ui->rbPinoutBasing->setChecked(true);
    else if (choice == QLatin1String("pinout"))
        ui->rbPinoutPinout->setChecked(true);
    else if (choice == QLatin1String("any"))
        ui->rbPinoutDontcare->setChecked(true);
    // Run once all controls hold their loaded values, so the enabling is right also where no style
    // list or button changed.
    UpdateEnabling();
}
