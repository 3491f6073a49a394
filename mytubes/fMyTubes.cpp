// SPDX-License-Identifier: GPL-3.0-or-later
#include "fMyTubes.h"
#include "ui_fMyTubes.h"

#include "ItemModel.h"
#include "fMyTubeItem.h"
#include "fMyTubeMeasurement.h"
#include "platform/Files.h"
#include "platform/HelpContext.h"
#include "platform/ListCopy.h"
#include "platform/Messages.h"
#include "platform/SettingKeys.h"
#include "stock/PackLink.h"
#include "tubeview/core/TubedataCore.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

// The same help context number as the other My tubes windows use.
constexpr int MyTubesHelpContext = 73;
// Column 0 of each measurement and set row carries its stock id under this role.
constexpr int IdRole = Qt::UserRole;
// Marked with the TfrmMyTubes context, so tr(CsvFilter) inside the class finds its translation.
const char* const CsvFilter = QT_TRANSLATE_NOOP("TfrmMyTubes", "CSV files (*.csv);;All files (*)");

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

QString Number(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 6) : QString();
}

QString Percent(const std::optional<double>& spread)
{
    // Spreads are fractions: 0.034 shows as "3.4 %", and a missing one as "-".
    return spread ? QStringLiteral("%1 %").arg(*spread * 100.0, 0, 'f', 1) : QStringLiteral("-");
}

QString SetKind(std::size_t size)
{
    // Four members make a quad, two a pair, and any other count a set.
    return size == 4 ? QObject::tr("quad") : size == 2 ? QObject::tr("pair") : QObject::tr("set");
}

void Fit(QTreeView* list)
{
    // Sizes every column but the last, which stretches to fill the width left.
    for (int c = 0; c < list->model()->columnCount() - 1; ++c)
        list->resizeColumnToContents(c);
}

} // namespace

TfrmMyTubes::TfrmMyTubes(datapack::TDatabase& db, const QString& stockPath, QWidget* parent)
    : QDialog(parent), Db(db), Core(std::make_unique<tubeview::TTubedataCore>(db)), Path(stockPath)
{
    ui = std::make_unique<Ui::TfrmMyTubes>();
    ui->setupUi(this);
    ruzedo::SetHelpContext(this, MyTubesHelpContext);

    // Parented to the window, which frees it.
    Model = new TItemModel(this);
    ui->lvwItems->setModel(Model);
    ui->lvwMeasurements->setHeaderLabels({tr("Tube"), tr("Date"), tr("Method"), tr("Va (V)"), tr("Vg2 (V)"),
                                          tr("Vg1 (V)"), tr("Ia (mA)"), tr("S (mA/V)"), tr("Against the reference")});
    ui->lvwProposals->setHeaderLabels({tr("Tubes"), tr("Ia spread"), tr("S spread")});
    ui->lvwSets->setHeaderLabels({tr("Set"), tr("Tubes"), tr("Ia spread"), tr("S spread")});
    // Each list stretches its last column and gets the list copy installed.
    for (QTreeView* list : std::initializer_list<QTreeView*>{ui->lvwItems, ui->lvwMeasurements, ui->lvwProposals,
                                                              ui->lvwSets}) {
        list->header()->setStretchLastSection(true);
        ruzedo::InstallListCopy(list);
    }
    ui->splMyTubes->setStretchFactor(0, 3);
    ui->splMyTubes->setStretchFactor(1, 2);

    // Undo of the last delete, by the button or Ctrl+Z anywhere in the
    // window (a text field keeps its own Ctrl+Z).
    actUndoDelete = new QAction(tr("Undo delete"), this);
    actUndoDelete->setObjectName(QStringLiteral("actUndoDelete"));
    actUndoDelete->setShortcut(QKeySequence::Undo);
    addAction(actUndoDelete);
    connect(actUndoDelete, &QAction::triggered, this, [this] { ruzedo::Guarded([this] { UndoDelete(); }, this); });
    connect(ui->btnUndo, &QPushButton::clicked, actUndoDelete, &QAction::trigger);
    // Bound to the item list with a widget shortcut, so Delete removes an item only while the list
    // has focus. A Delete typed in the filter field edits text instead.
    actDelete = new QAction(tr("Delete"), ui->lvwItems);
    actDelete->setObjectName(QStringLiteral("actDeleteItem"));
    actDelete->setShortcut(QKeySequence::Delete);
    actDelete->setShortcutContext(Qt::WidgetShortcut);
    ui->lvwItems->addAction(actDelete);
    connect(actDelete, &QAction::triggered, this, [this] { ruzedo::Guarded([this] { DeleteSelected(); }, this); });

    // Each menu is parented to its button.
    auto* importMenu = new QMenu(ui->btnImport);
    actImportItems = importMenu->addAction(tr("Items from CSV..."));
    actImportItems->setObjectName(QStringLiteral("actImportItems"));
    actImportMeasurements = importMenu->addAction(tr("Measurements from CSV..."));
    actImportMeasurements->setObjectName(QStringLiteral("actImportMeasurements"));
    ui->btnImport->setMenu(importMenu);
    auto* exportMenu = new QMenu(ui->btnExport);
    actExportItems = exportMenu->addAction(tr("Items to CSV..."));
    actExportItems->setObjectName(QStringLiteral("actExportItems"));
    actExportMeasurements = exportMenu->addAction(tr("Measurements to CSV..."));
    actExportMeasurements->setObjectName(QStringLiteral("actExportMeasurements"));
    ui->btnExport->setMenu(exportMenu);
    connect(actImportItems, &QAction::triggered, this, [this] { ruzedo::Guarded([this] { ImportItems(); }, this); });
    connect(actImportMeasurements, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { ImportMeasurements(); }, this); });
    connect(actExportItems, &QAction::triggered, this, [this] { ruzedo::Guarded([this] { ExportItems(); }, this); });
    connect(actExportMeasurements, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { ExportMeasurements(); }, this); });

    // The filter is reapplied on every keystroke; the model's single reset keeps this cheap.
    connect(ui->edtFilter, &QLineEdit::textChanged, this, [this] { Refilter(); });
    // Each change of the selected item refills its measurements and sets.
    connect(ui->lvwItems->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ruzedo::Guarded([this] { ShowDetails(); }, this); });
    connect(ui->lvwItems, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        ruzedo::Guarded([&] { ItemDoubleClicked(index.row(), index.column()); }, this);
    });
    // Selection in the detail lists only changes which buttons are enabled.
    connect(ui->lvwMeasurements, &QTreeWidget::itemSelectionChanged, this, &TfrmMyTubes::UpdateEnabling);
    connect(ui->lvwProposals, &QTreeWidget::itemSelectionChanged, this, &TfrmMyTubes::UpdateEnabling);
    connect(ui->lvwSets, &QTreeWidget::itemSelectionChanged, this, &TfrmMyTubes::UpdateEnabling);
    connect(ui->btnAdd, &QPushButton::clicked, this,
            [this] { ruzedo::Guarded([this] { OpenItemDialog(stock::TItem{}); }, this); });
    connect(ui->btnEdit, &QPushButton::clicked, this, [this] {
        ruzedo::Guarded([this] {
            // Looked up by id in Items, so the dialog edits the stored item rather than the row.
            if (const stock::TItem* item = ItemOf(SelectedItemId()))
                OpenItemDialog(*item);
        }, this);
    });
    // The button and the Delete key share one action.
    connect(ui->btnDelete, &QPushButton::clicked, actDelete, &QAction::trigger);
    connect(ui->btnAddMeasurement, &QPushButton::clicked, this,
            [this] { ruzedo::Guarded([this] { OpenMeasurementDialog(); }, this); });
    connect(ui->btnDeleteMeasurement, &QPushButton::clicked, this,
            [this] { ruzedo::Guarded([this] { DeleteSelectedMeasurement(); }, this); });
    connect(ui->btnPropose, &QPushButton::clicked, this, [this] { ruzedo::Guarded([this] { ProposeSets(); }, this); });
    connect(ui->btnStoreSet, &QPushButton::clicked, this, [this] {
        ruzedo::Guarded([this] {
            const auto* row = ui->lvwProposals->currentItem();
            // Proposal rows are appended in Proposals order, so the row index is the proposal
            // index.
            if (row)
                StoreProposal(ui->lvwProposals->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row)));
        }, this);
    });
    connect(ui->btnDeleteSet, &QPushButton::clicked, this,
            [this] { ruzedo::Guarded([this] { DeleteSelectedSet(); }, this); });
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::close);

    try {
        // Open throws when the file cannot be used. Its text is kept in Error for every later
        // refusal.
        Store = stock::TStock::Open(stockPath.toStdString());
    } catch (const std::exception& e) {
        Error = Text(e.what());
    }
    if (Store) {
        ui->labStockState->setText(tr("Your tubes are kept in %1.").arg(QDir::toNativeSeparators(stockPath)));
        // Items are read only when the stock opened.
        ruzedo::Guarded([this] { Reload(); }, this);
    } else {
        // The stock's own words name the file and the fault.
        ui->labStockState->setText(tr("%1. Nothing can be added or changed here until the file opens; the rest of "
                                      "the program works without it.")
                                       .arg(Error.endsWith(QLatin1Char('.')) ? Error.chopped(1) : Error));
    }
    // Without a stock this leaves every stock action disabled.
    UpdateEnabling();
}

TfrmMyTubes::~TfrmMyTubes() = default;

// ---- The list ----------------------------------------------------------------

void TfrmMyTubes::Reload(std::int64_t select)
{
    // Without a stock there is nothing to read. A select of 0 keeps whichever item is selected
    // now.
    if (!Store)
        return;
    if (select == 0)
        select = SelectedItemId();
    // Items must be read before Refilter shows rows of them, and an item can only be selected once
    // its row exists.
    ReadItems();
    Refilter();
    if (select != 0)
        SelectItem(select);
    // Selecting fires selectionChanged, which shows the details; when no item ends up selected,
    // the details are cleared here instead.
    if (SelectedItemId() == 0)
        ShowDetails();
}

// The model shows rows of Items: it lets go of them before they change.
void TfrmMyTubes::ReadItems()
{
    {
        // The blocker keeps the selection that this empty reset clears from refilling the details
        // before the new Items are read.
        const QSignalBlocker quiet(ui->lvwItems->selectionModel());
        Model->Show(Items, {});
    }
    Items = Store->Items();
}

void TfrmMyTubes::Refilter()
{
    // The id survives the reset that follows; the row number would not.
    const std::int64_t selected = SelectedItemId();
    {
        // Blocked so that the reset's cleared selection does not show details. The reselection
        // below is not blocked, so it refreshes them.
        const QSignalBlocker quiet(ui->lvwItems->selectionModel());
        Model->Show(Items, stock::FilterItems(Items, ui->edtFilter->text().toStdString()));
    }
    // Fitting the columns reads every row: only for a short list.
    if (Model->rowCount() <= 200)
        Fit(ui->lvwItems);
    if (selected != 0)
        SelectItem(selected);
    // An item the filter now hides leaves nothing selected, so the details are cleared.
    if (SelectedItemId() == 0)
        ruzedo::Guarded([this] { ShowDetails(); }, this);
}

void TfrmMyTubes::SelectItem(std::int64_t id)
{
    // RowOf gives -1 for a hidden item, which SelectRow ignores.
    SelectRow(Model->RowOf(id));
}

void TfrmMyTubes::SelectRow(int row)
{
    // A row out of range, including -1 and any row of an empty list, does nothing.
    if (row < 0 || row >= Model->rowCount())
        return;
    const QModelIndex index = Model->index(row, 0);
    // Makes the row current and selects all of it, replacing any earlier selection.
    ui->lvwItems->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    ui->lvwItems->scrollTo(index);
}

std::int64_t TfrmMyTubes::SelectedItemId() const
{
    const auto selected = ui->lvwItems->selectionModel()->selectedRows();
    // Only the first selected row counts; 0 stands for "no item" throughout the window.
    return selected.isEmpty() ? 0 : Model->IdAt(selected.first().row());
}

const stock::TItem* TfrmMyTubes::ItemOf(std::int64_t id) const
{
    if (id == 0)
        return nullptr;
    // Searches all of Items, filtered or not. The pointer is valid only until the next ReadItems
    // replaces the vector.
    const auto found = std::find_if(Items.begin(), Items.end(), [id](const stock::TItem& i) { return i.Id == id; });
    return found == Items.end() ? nullptr : &*found;
}

void TfrmMyTubes::UpdateEnabling()
{
    const bool open = Store != nullptr;
    const stock::TItem* item = ItemOf(SelectedItemId());
    ui->edtFilter->setEnabled(open);
    ui->btnAdd->setEnabled(open);
    ui->btnEdit->setEnabled(open && item);
    ui->btnDelete->setEnabled(open && item);
    actDelete->setEnabled(open && item);
    ui->btnUndo->setEnabled(open && LastDeleted.has_value());
    actUndoDelete->setEnabled(open && LastDeleted.has_value());
    ui->btnImport->setEnabled(open);
    ui->btnExport->setEnabled(open);
    ui->btnAddMeasurement->setEnabled(open && item);
    ui->btnDeleteMeasurement->setEnabled(open && item && !ui->lvwMeasurements->selectedItems().isEmpty());
    // Matching works within one database type, so proposals and sets need an item with a linked
    // Type.
    const bool typed = open && item && !item->Type.empty();
    ui->btnPropose->setEnabled(typed);
    ui->spnLimit->setEnabled(typed);
    ui->comSetSize->setEnabled(typed);
    // Storing needs a current proposal that is also selected.
    ui->btnStoreSet->setEnabled(typed && ui->lvwProposals->currentItem() != nullptr &&
                                !ui->lvwProposals->selectedItems().isEmpty());
    ui->btnDeleteSet->setEnabled(typed && !ui->lvwSets->selectedItems().isEmpty());
}

void TfrmMyTubes::Changed(const QString& status)
{
    ui->labStatus->setText(status);
    // Other windows learn of the change through StockChanged.
    emit StockChanged();
}

// ---- Details: measurements and sets -------------------------------------------------

void TfrmMyTubes::ShowDetails()
{
    const stock::TItem* item = ItemOf(SelectedItemId());
    // A null item clears both detail lists.
    FillMeasurements(item);
    FillSets(item);
    UpdateEnabling();
}

std::optional<stock::TReference> TfrmMyTubes::Reference(const QString& type) const
{
    // An empty type means the item is not linked, so there is nothing to look up.
    if (type.isEmpty())
        return std::nullopt;
    try {
        return stock::ReferenceOf(*Core, type.toStdString());
    } catch (const std::exception&) {
        return std::nullopt; // a damaged row of the pack: no comparison
    }
}

QString TfrmMyTubes::ComparisonText(const stock::TMeasurement& m, const QString& type) const
{
    // The comparison lines are joined by "; "; the result is empty when there is no reference.
    const auto reference = Reference(type);
    if (!reference)
        return QString();
    QStringList lines;
    for (const auto& line : stock::CompareWithReference(m, *reference))
        lines << Text(line);
    return lines.join(QStringLiteral("; "));
}

void TfrmMyTubes::FillMeasurements(const stock::TItem* item)
{
    ui->lvwMeasurements->clear();
    if (!Store || !item) {
        ui->labReference->setText(Store ? tr("Select a tube to see its measurements.") : QString());
        return;
    }
    const QString type = Text(item->Type);
    // Looked up once and used for every row below.
    const auto reference = Reference(type);
    if (type.isEmpty())
        ui->labReference->setText(
            tr("%1 is not in the database: its measurements are kept without a comparison.").arg(Text(item->Designator)));
    else if (!reference)
        ui->labReference->setText(tr("The database has no test point for %1: its measurements are kept without a "
                                     "comparison.").arg(type));
    else
        ui->labReference->setText(tr("Compared with the %1's test point of %2: %3.")
                                      .arg(Text(reference->Origin), type,
                                           TfrmMyTubeMeasurement::PointText(reference->Point)));
    // Column 8 holds the comparison lines joined by "; ", and its tip the same lines one per line.
    // Notes show as the tip of the first three columns.
    for (const auto& m : Store->Measurements(item->Id)) {
        QStringList lines;
        if (reference)
            for (const auto& line : stock::CompareWithReference(m, *reference))
                lines << Text(line);
        auto* row = new QTreeWidgetItem(ui->lvwMeasurements,
                                        QStringList{Text(m.Tube), Text(m.Date), Text(m.Method),
                                                    Number(m.Point.Va), Number(m.Point.Vg2), Number(m.Point.Vg1),
                                                    Number(m.Ia), Number(m.S), lines.join(QStringLiteral("; "))});
        // The id in column 0 lets a delete, or a newly added measurement, find its row.
        row->setData(0, IdRole, qlonglong(m.Id));
        row->setToolTip(8, lines.join(QLatin1Char('\n')));
        if (!m.Notes.empty())
            for (int c = 0; c < 3; ++c)
                row->setToolTip(c, Text(m.Notes));
    }
    Fit(ui->lvwMeasurements);
}

QString TfrmMyTubes::MemberText(std::int64_t measurementId) const
{
    // Looks in TypeMeasurements, so FillSets or ProposeSets must have read the type's measurements
    // first. An id not found there is named by its number.
    const auto m = std::find_if(TypeMeasurements.begin(), TypeMeasurements.end(),
                                [&](const stock::TMeasurement& x) { return x.Id == measurementId; });
    if (m == TypeMeasurements.end())
        return tr("measurement %1").arg(measurementId);
    const stock::TItem* item = ItemOf(m->ItemId);
    // Designator "EL34", tube "2", Ia 98 and S 11, with no maker, give "EL34 2 [Ia 98, S 11]".
    QString text = item ? Text(item->Designator) : tr("item %1").arg(m->ItemId);
    if (item && !item->Maker.empty())
        text += QStringLiteral(" (%1)").arg(Text(item->Maker));
    if (!m->Tube.empty())
        text += QStringLiteral(" %1").arg(Text(m->Tube));
    QStringList figures;
    if (m->Ia)
        figures << QStringLiteral("Ia %1").arg(Number(m->Ia));
    if (m->S)
        figures << QStringLiteral("S %1").arg(Number(m->S));
    if (!figures.isEmpty())
        text += QStringLiteral(" [%1]").arg(figures.join(QStringLiteral(", ")));
    return text;
}

void TfrmMyTubes::FillSets(const stock::TItem* item)
{
    ui->lvwProposals->clear();
    ui->lvwSets->clear();
    // Proposals are dropped with every new selection, so a stored proposal always belongs to the
    // shown item's type.
    Proposals.clear();
    TypeMeasurements.clear();
    if (!Store || !item) {
        ui->labSetsType->setText(Store ? tr("Select a tube to match the tubes of its type.") : QString());
        return;
    }
    if (item->Type.empty()) {
        ui->labSetsType->setText(tr("Tubes are matched within one type of the database; %1 is not in it.")
                                     .arg(Text(item->Designator)));
        return;
    }
    const QString type = Text(item->Type);
    // Read here so that MemberText can name the members of the stored sets below.
    TypeMeasurements = Store->MeasurementsOfType(item->Type);
    // The chained arg puts the count in %1 and the type in %2.
    ui->labSetsType->setText(tr("Matching the %1 measured %2 tubes you have: pairs or quads whose Ia and S lie "
                                "within the limit, least spread first; tubes in a stored set are left out.")
                                 .arg(TypeMeasurements.size())
                                 .arg(type));
    for (const auto& set : Store->SetsOfType(item->Type)) {
        QStringList members;
        for (auto id : set.Members)
            members << MemberText(id);
        auto* row = new QTreeWidgetItem(ui->lvwSets, QStringList{Text(set.Name), members.join(QStringLiteral("; ")),
                                                                 Percent(set.Spread.Ia), Percent(set.Spread.S)});
        row->setData(0, IdRole, qlonglong(set.Id));
        row->setToolTip(1, members.join(QLatin1Char('\n')));
    }
    Fit(ui->lvwSets);
}

// ---- What the buttons do -------------------------------------------------------

std::int64_t TfrmMyTubes::AddItem(const stock::TItem& item)
{
    // A closed stock throws the open error, which the item dialog shows while it stays open.
    if (!Store)
        throw stock::TStockError(Error.toStdString());
    stock::TItem linked = item;
    // A type the caller gave is kept; only a missing one is linked from the designator.
    if (linked.Type.empty())
        linked.Type = stock::LinkType(*Core, linked.Designator);
    const std::int64_t id = Store->AddItem(linked);
    // A filter that would hide the new item goes, so that it can be seen.
    if (!ui->edtFilter->text().isEmpty()) {
        // The new item alone is run through the filter. When it would be hidden, the filter is
        // cleared, which itself refilters.
        const std::vector<stock::TItem> one{linked};
        if (stock::FilterItems(one, ui->edtFilter->text().toStdString()).empty())
            ui->edtFilter->clear();
    }
    // Reload selects the new item by its id.
    Reload(id);
    Changed(tr("%1 added.").arg(Text(linked.Designator)));
    return id;
}

void TfrmMyTubes::UpdateItem(const stock::TItem& item)
{
    if (!Store)
        throw stock::TStockError(Error.toStdString());
    stock::TItem linked = item;
    // Unlike in AddItem, the type is always relinked, so an edited designator gets its own type.
    linked.Type = stock::LinkType(*Core, linked.Designator);
    Store->UpdateItem(linked);
    Reload(linked.Id);
    Changed(tr("%1 changed.").arg(Text(linked.Designator)));
}

void TfrmMyTubes::DeleteSelected()
{
    const std::int64_t id = SelectedItemId();
    if (!Store || id == 0)
        return;
    // The row after it takes the selection, so that Delete can go on.
    const int next = Model->RowOf(id);
    // Only one deletion is kept for undo; the next delete replaces it.
    LastDeleted = Store->DeleteItem(id);
    // The counts are taken before ReadItems.
    const int measured = int(LastDeleted->Measurements.size());
    const int sets = int(LastDeleted->Sets.size());
    ReadItems();
    Refilter();
    // The deleted item's row now holds the next item. When it was the last row, min takes the new
    // last row, so deleting row 4 of five selects row 3. An emptied list gives -1, which SelectRow
    // ignores.
    SelectRow(std::min(next, Model->rowCount() - 1));
    QString status = tr("%1 deleted").arg(Text(LastDeleted->Item.Designator));
    if (measured > 0)
        status += measured == 1 ? tr(" with its measurement") : tr(" with its %1 measurements").arg(measured);
    if (sets > 0)
        status += sets == 1 ? tr(" and the matched set it was in") : tr(" and the %1 matched sets it was in").arg(sets);
    status += tr(". Undo delete (Ctrl+Z) brings it back.");
    UpdateEnabling();
    Changed(status);
}

void TfrmMyTubes::UndoDelete()
{
    if (!Store || !LastDeleted)
        return;
    Store->Restore(*LastDeleted);
    // Copied before the reset, which destroys the kept deletion.
    const stock::TItem back = LastDeleted->Item;
    LastDeleted.reset();
    // The filter is cleared so the restored item is listed whatever was typed.
    ui->edtFilter->clear();
    Reload(back.Id);
    Changed(tr("%1 is back.").arg(Text(back.Designator)));
}

std::int64_t TfrmMyTubes::AddMeasurement(const stock::TMeasurement& m)
{
    if (!Store)
        throw stock::TStockError(Error.toStdString());
    const std::int64_t id = Store->AddMeasurement(m);
    // ShowDetails refills the list; the new row is then found by the id in column 0 and made
    // current.
    ShowDetails();
    for (int i = 0; i < ui->lvwMeasurements->topLevelItemCount(); ++i)
        if (ui->lvwMeasurements->topLevelItem(i)->data(0, IdRole).toLongLong() == id)
            ui->lvwMeasurements->setCurrentItem(ui->lvwMeasurements->topLevelItem(i));
    Changed(tr("Measurement added."));
    return id;
}

void TfrmMyTubes::DeleteSelectedMeasurement()
{
    const auto selected = ui->lvwMeasurements->selectedItems();
    if (!Store || selected.isEmpty())
        return;
    // Only the first selected measurement is deleted.
    Store->DeleteMeasurement(selected.first()->data(0, IdRole).toLongLong());
    ShowDetails();
    Changed(tr("Measurement deleted."));
}

void TfrmMyTubes::ProposeSets()
{
    const stock::TItem* item = ItemOf(SelectedItemId());
    ui->lvwProposals->clear();
    Proposals.clear();
    if (!Store || !item || item->Type.empty())
        return;
    TypeMeasurements = Store->MeasurementsOfType(item->Type);
    // Index 1 of the size box means quads; any other index means pairs.
    const int size = ui->comSetSize->currentIndex() == 1 ? 4 : 2;
    // The box holds per cent while ProposeSets takes a fraction: 5 becomes 0.05.
    const double limit = ui->spnLimit->value() / 100.0;
    // A tube already in a stored set is matched: proposing it again would
    // offer the same set twice, or split it.
    const auto free = stock::OutsideSets(TypeMeasurements, Store->SetsOfType(item->Type));
    // Proposals keeps the order the rows are shown in, which StoreProposal relies on.
    Proposals = stock::ProposeSets(free, size, limit);
    for (const auto& proposal : Proposals) {
        QStringList members;
        for (auto id : proposal.Members)
            members << MemberText(id);
        auto* row = new QTreeWidgetItem(ui->lvwProposals, QStringList{members.join(QStringLiteral("; ")),
                                                                      Percent(proposal.Spread.Ia),
                                                                      Percent(proposal.Spread.S)});
        row->setToolTip(0, members.join(QLatin1Char('\n')));
    }
    Fit(ui->lvwProposals);
    if (!Proposals.empty())
        ui->lvwProposals->setCurrentItem(ui->lvwProposals->topLevelItem(0));
    const QString type = Text(item->Type);
    const QString within = QString::number(ui->spnLimit->value());
    const auto count = int(Proposals.size());
    // Separate texts for none, one and many keep each sentence translatable as a whole.
    if (size == 4)
        ui->labStatus->setText(count == 0   ? tr("No quad of %1 within %2 %.").arg(type, within)
                               : count == 1 ? tr("1 quad of %1 within %2 %.").arg(type, within)
                                            : tr("%1 quads of %2 within %3 %.").arg(count).arg(type, within));
    else
        ui->labStatus->setText(count == 0   ? tr("No pair of %1 within %2 %.").arg(type, within)
                               : count == 1 ? tr("1 pair of %1 within %2 %.").arg(type, within)
                                            : tr("%1 pairs of %2 within %3 %.").arg(count).arg(type, within));
    UpdateEnabling();
}

std::int64_t TfrmMyTubes::StoreProposal(int row)
{
    const stock::TItem* item = ItemOf(SelectedItemId());
    if (!Store || !item || row < 0 || std::size_t(row) >= Proposals.size())
        return 0;
    // Copied, since the Reload below refills the details and clears Proposals.
    const stock::TProposal proposal = Proposals[std::size_t(row)];
    // "EL34 pair", then "EL34 pair 2" ...: a name the user can tell apart.
    const QString base = QStringLiteral("%1 %2").arg(Text(item->Type), SetKind(proposal.Members.size()));
    QStringList names;
    // Names are compared only within the type's stored sets.
    for (const auto& set : Store->SetsOfType(item->Type))
        names << Text(set.Name);
    QString name = base;
    for (int n = 2; names.contains(name); ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    const std::int64_t id = Store->AddSet(name.toStdString(), proposal.Members);
    // Kept by value, since Reload replaces Items and leaves the item pointer dangling.
    const std::int64_t keep = item->Id;
    Reload(keep);
    Changed(tr("Stored as \"%1\".").arg(name));
    return id;
}

void TfrmMyTubes::DeleteSelectedSet()
{
    const auto selected = ui->lvwSets->selectedItems();
    if (!Store || selected.isEmpty())
        return;
    // Read before the delete, since ShowDetails clears the rows.
    const QString name = selected.first()->text(0);
    Store->DeleteSet(selected.first()->data(0, IdRole).toLongLong());
    ShowDetails();
    Changed(tr("Set \"%1\" deleted; its measurements stay.").arg(name));
}

void TfrmMyTubes::ItemDoubleClicked(int row, int column)
{
    // A row outside the model gives no item.
    const stock::TItem* item = row >= 0 && row < Model->rowCount() ? ItemOf(Model->IdAt(row)) : nullptr;
    if (!item)
        return;
    // Any column but Type opens the item for editing.
    if (column != TItemModel::ColType) {
        OpenItemDialog(*item);
        return;
    }
    if (item->Type.empty())
        ui->labStatus->setText(tr("%1 is not in the database.").arg(Text(item->Designator)));
    else
        emit ShowDesignatorRequested(Text(item->Type));
}

void TfrmMyTubes::OpenItemDialog(const stock::TItem& item)
{
    if (!Store)
        return;
    // Id 0 means a new item.
    const bool adding = item.Id == 0;
    // The linker gives the dialog the database type while the user types. The commit adds or
    // updates, and a throw from either keeps the dialog open with its message.
    TfrmMyTubeItem dialog([this](const std::string& written) { return stock::LinkType(*Core, written); },
                          [this, adding](const stock::TItem& edited) {
                              if (adding)
                                  AddItem(edited);
                              else
                                  UpdateItem(edited);
                          },
                          this);
    dialog.setWindowTitle(adding ? tr("Add to my tubes") : tr("Edit %1").arg(Text(item.Designator)));
    dialog.SetItem(item);
    // Modal: the window waits until the dialog closes.
    dialog.exec();
}

void TfrmMyTubes::OpenMeasurementDialog()
{
    const stock::TItem* item = ItemOf(SelectedItemId());
    if (!Store || !item)
        return;
    const std::int64_t itemId = item->Id;
    TfrmMyTubeMeasurement dialog([this](const stock::TMeasurement& m) { AddMeasurement(m); }, this);
    dialog.setWindowTitle(tr("Measurement of %1").arg(Text(item->Designator)));
    stock::TMeasurement m;
    m.ItemId = itemId;
    // SetMeasurement comes before SetReference so that the new measurement, Id 0, takes the
    // reference's test point.
    dialog.SetMeasurement(m);
    dialog.SetReference(Reference(Text(item->Type)), Text(item->Type));
    dialog.exec();
}

void TfrmMyTubes::AddDesignator(const QString& designator)
{
    // The window comes up first, so the warning or the dialog appears over it.
    ShowWindow();
    if (!Store) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning,
                            tr("%1 cannot be added to your tubes. %2").arg(designator, ruzedo::ErrorText(Error)), this);
        return;
    }
    stock::TItem item;
    // The new item starts with only the designator; the dialog links its type as the user sees it.
    item.Designator = designator.toStdString();
    OpenItemDialog(item);
}

void TfrmMyTubes::ShowWindow()
{
    // Shows, raises and activates, so a window hidden behind others comes to the front.
    show();
    raise();
    activateWindow();
}

// ---- What the rest of the program asks ----------------------------------------

QString TfrmMyTubes::StockLine(const QString& type) const
{
    // No stock or no type gives an empty line, and so does a summary that throws.
    if (!Store || type.isEmpty())
        return QString();
    try {
        return Text(stock::SummaryText(Store->Summary(type.toStdString())));
    } catch (const std::exception&) {
        return QString(); // the tube view goes on without the line
    }
}

QStringList TfrmMyTubes::OwnedTypes() const
{
    QStringList types;
    if (!Store)
        return types;
    // A read that throws leaves whatever types were gathered before it, usually none.
    try {
        for (const auto& t : Store->Types())
            types << Text(t);
    } catch (const std::exception&) {
    }
    return types;
}

// ---- CSV -------------------------------------------------------------------------

void TfrmMyTubes::ExportItems()
{
    // Export and import each share one routine, chosen by the flag.
    Export(false);
}

void TfrmMyTubes::ExportMeasurements()
{
    Export(true);
}

void TfrmMyTubes::ImportItems()
{
    Import(false);
}

void TfrmMyTubes::ImportMeasurements()
{
    Import(true);
}

void TfrmMyTubes::Export(bool measurements)
{
    if (!Store)
        return;
    const QString path = ruzedo::AskSaveFileName(
        this, measurements ? tr("Export the measurements") : tr("Export my tubes"),
        measurements ? QStringLiteral("my-tubes-measurements.csv") : QStringLiteral("my-tubes.csv"), tr(CsvFilter));
    if (path.isEmpty())
        return;
    // The whole CSV is built in memory and written in one go, so an export that throws midway
    // writes nothing.
    std::ostringstream out;
    if (measurements)
        Store->ExportMeasurementsCsv(out);
    else
        Store->ExportItemsCsv(out);
    ruzedo::WriteWholeFile(path, QByteArray::fromStdString(out.str()));
    // Only the status changes: an export leaves the stock as it was, so StockChanged is not sent.
    ui->labStatus->setText(tr("Written to %1.").arg(QDir::toNativeSeparators(path)));
}

void TfrmMyTubes::Import(bool measurements)
{
    if (!Store)
        return;
    const QString path = ruzedo::AskOpenFileName(
        this, measurements ? tr("Import measurements") : tr("Import tubes"), tr(CsvFilter));
    if (path.isEmpty())
        return;
    stock::TImportResult result;
    try {
        // The file is read whole before the stock parses it; only an items import links types.
        std::istringstream in(ruzedo::ReadWholeFile(path).toStdString());
        // Rows without a type of their own are linked to the pack's, as
        // tubepack stock import does.
        result = measurements ? Store->ImportMeasurementsCsv(in)
                              : Store->ImportItemsCsv(in, [this](std::string_view designator) {
                                    return stock::LinkType(*Core, designator);
                                });
    } catch (const std::exception& e) {
        QString why = Text(e.what());
        // The trailing period goes so the message can end with its own.
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning,
                            tr("Nothing was imported from %1: %2.").arg(QDir::toNativeSeparators(path), why), this);
        return;
    }
    // Reload keeps the selected item.
    Reload();
    // The chained arg puts the row count in %1 and the path in %2.
    Changed((measurements ? tr("%1 measurements imported from %2.") : tr("%1 items imported from %2."))
                .arg(result.Rows)
                .arg(QDir::toNativeSeparators(path)));
}

// ---- What is remembered --------------------------------------------------------------

void TfrmMyTubes::SaveSettings(QSettings& settings) const
{
    using namespace ruzedo::settingkeys;
    // The window's geometry, splitter and match limit are kept.
    settings.setValue(Key(MyTubesGeometry), saveGeometry());
    settings.setValue(Key(MyTubesSplitter), ui->splMyTubes->saveState());
    settings.setValue(Key(MyTubesLimit), ui->spnLimit->value());
}

void TfrmMyTubes::LoadSettings(const QSettings& settings)
{
    using namespace ruzedo::settingkeys;
    restoreGeometry(settings.value(Key(MyTubesGeometry)).toByteArray());
    ui->splMyTubes->restoreState(settings.value(Key(MyTubesSplitter)).toByteArray());
    bool ok = false;
    const double limit = settings.value(Key(MyTubesLimit)).toDouble(&ok);
    // A stored limit is used only when it parses and lies within the spin box's range; otherwise
    // the box keeps its value.
    if (ok && limit >= ui->spnLimit->minimum() && limit <= ui->spnLimit->maximum())
        ui->spnLimit->setValue(limit);
}
