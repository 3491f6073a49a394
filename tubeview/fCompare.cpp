// SPDX-License-Identifier: GPL-3.0-or-later
#include "fCompare.h"
#include "ui_fCompare.h"

#include "platform/HelpContext.h"
#include "platform/ListCopy.h"
#include "platform/Messages.h"
#include "platform/SettingKeys.h"
#include "platform/Shell.h"
#include "tubeview/core/Compare.h"
#include "tubeview/core/TubedataCore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int CompareHelpContext = 70;
// A long note would push the other tubes out of sight: a column grows to
// its texts up to this width, and each cell's whole text is its tip.
constexpr int MaxColumnWidth = 220;
// Render passes this through tr() whenever fewer than MinCompared tubes are listed, in place of
// the line that names the reference tube.
const char* const FewTubesText =
    "Select two to six tubes in the Filter list (Ctrl or Shift with a click), or add them with \"Add to "
    "comparison\" in the Filter list's or the search results' menu; then choose Compare (Ctrl+K).";

// The core's strings are read as UTF-8, which is what QString::fromStdString assumes.
QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

// Core is built over the same database the window is given, so every comparison reads the tables
// the rest of the program reads.
TfrmCompare::TfrmCompare(datapack::TDatabase& db, QWidget* parent)
    : QDialog(parent), Db(db), Core(std::make_unique<tubeview::TTubedataCore>(db))
{
    ui = std::make_unique<Ui::TfrmCompare>();
    ui->setupUi(this);
    ruzedo::SetHelpContext(this, CompareHelpContext);

    // Columns keep List's order: column 0 holds the figures' names and column k holds List[k - 1],
    // which HeadingClicked and HeadingMenu rely on when they map a heading back to a tube.
    ui->lvwCompare->header()->setSectionsMovable(false);
    ui->lvwCompare->header()->setSectionsClickable(true);
    ui->lvwCompare->header()->setToolTip(tr("Click on a tube to show it in the main window; right click to remove it"));
    // A custom menu policy makes a right click on the header emit customContextMenuRequested with
    // a point in header coordinates, which HeadingMenu turns into a column.
    ui->lvwCompare->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->lvwCompare->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ruzedo::Guarded([&] { HeadingClicked(column); }, this); });
    connect(ui->lvwCompare->header(), &QWidget::customContextMenuRequested, this, &TfrmCompare::HeadingMenu);
    ruzedo::InstallListCopy(ui->lvwCompare);

    // One menu, owned by the window, is cleared and refilled for the tube under each right click.
    popCompareHeading = new QMenu(this);
    popCompareHeading->setObjectName(QStringLiteral("popCompareHeading"));

    connect(ui->btnClear, &QPushButton::clicked, this, &TfrmCompare::ClearTubes);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::close);

    // List is empty here, so the first Render draws only the "Figure" heading and the hint.
    Render();
}

TfrmCompare::~TfrmCompare() = default;

QColor TfrmCompare::DifferenceColour()
{
    // A fixed colour rather than one from the palette, so marked cells look the same whatever the
    // style.
    return QColor(255, 228, 160);
}

// FindDesignator's result is not used: any std::exception it throws counts as a designator the
// pack lacks.
bool TfrmCompare::Known(const QString& designator)
{
    try {
        Core->FindDesignator(designator.toStdString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmCompare::SetTubes(const QStringList& designators)
{
    // The count is checked before duplicates are removed. Fewer than MinCompared passes: Render
    // then shows the hint instead of a table.
    if (std::size_t(designators.size()) > tubeview::MaxCompared) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Information,
                            tr("A comparison holds two to six tubes; %1 are selected.").arg(designators.size()), this);
        return;
    }
    // removeDuplicates keeps each designator's first occurrence, so the order given is kept.
    List = designators;
    List.removeDuplicates();
    Render();
    emit TubesChanged(List);
}

void TfrmCompare::AddTubes(const QStringList& designators)
{
    // left holds the designators refused for want of room, added those appended, already those the
    // list held before this call. A repeat within one call, such as {EL34, 6V6, EL34} into an
    // empty list, adds EL34 once and does not report it as already present, because added is
    // checked first.
    QStringList left, added, already;
    for (const QString& d : designators) {
        if (List.contains(d)) {
            if (!added.contains(d) && !already.contains(d))
                already << d;
            continue;
        }
        // Once the list reaches MaxCompared, each later new designator goes to left in its order.
        if (std::size_t(List.size()) < tubeview::MaxCompared) {
            List << d;
            added << d;
        } else {
            left << d;
        }
    }
    // Render and both signals run even when nothing was added, so the status line still gets its
    // report.
    Render();
    emit TubesChanged(List);
    // full means some designator was refused, not merely that the list is at its limit.
    emit TubesAdded(AddedReport(added, already, !left.isEmpty(), int(List.size())));
    if (!left.isEmpty())
        ruzedo::ShowMessage(ruzedo::TBoxKind::Information,
                            tr("A comparison holds at most six tubes; not added: %1").arg(left.join(QStringLiteral(", "))),
                            this);
}

// Added tubes come first in the report, with the limit appended when some were refused; then the
// limit alone; then the tubes already present; else an empty string. With added {EL34} and count 3
// the text is "EL34 added: 3 tubes to compare"; count 1 gives "tube".
QString TfrmCompare::AddedReport(const QStringList& added, const QStringList& already, bool full, int count)
{
    const QString comma = QStringLiteral(", ");
    const QString fullText = tr("The comparison holds at most %1 tubes").arg(int(tubeview::MaxCompared));
    if (!added.isEmpty()) {
        QString text = tr("%1 added: %2 %3 to compare")
                           .arg(added.join(comma))
                           .arg(count)
                           .arg(count == 1 ? tr("tube") : tr("tubes"));
        return full ? text + QStringLiteral(". ") + fullText : text;
    }
    if (full)
        return fullText;
    if (already.isEmpty())
        return QString();
    return already.size() == 1 ? tr("%1 is already in the comparison").arg(already.first())
                               : tr("%1 are already in the comparison").arg(already.join(comma));
}

void TfrmCompare::RemoveTube(int index)
{
    // An index outside the list changes nothing and emits no signal.
    if (index < 0 || index >= List.size())
        return;
    List.removeAt(index);
    Render();
    emit TubesChanged(List);
}

void TfrmCompare::ClearTubes()
{
    List.clear();
    Render();
    emit TubesChanged(List);
}

void TfrmCompare::SaveSettings(QSettings& settings) const
{
    // The list is stored as a string list and read back with toStringList in LoadSettings.
    settings.setValue(ruzedo::settingkeys::Key(ruzedo::settingkeys::CompareTubes), List);
    settings.setValue(ruzedo::settingkeys::Key(ruzedo::settingkeys::CompareGeometry), saveGeometry());
}

void TfrmCompare::LoadSettings(const QSettings& settings)
{
    // As the main window's: what cannot be read is refused, the size stays.
    restoreGeometry(settings.value(ruzedo::settingkeys::Key(ruzedo::settingkeys::CompareGeometry)).toByteArray());
    // The stored list is filtered as AddTubes would: past MaxCompared, repeats and designators
    // Known rejects are dropped. No TubesChanged is emitted for the loaded list.
    List.clear();
    for (const QString& d : settings.value(ruzedo::settingkeys::Key(ruzedo::settingkeys::CompareTubes)).toStringList())
        if (std::size_t(List.size()) < tubeview::MaxCompared && !List.contains(d) && Known(d))
            List << d;
    Render();
}

// With fewer than two tubes the table holds the tubes' headings alone and
// the line above it says how to fill it; a failed comparison (a damaged
// pack) leaves the same and lets the error go on.
void TfrmCompare::Render()
{
    ui->lvwCompare->clear();
    // The first heading names the figures' column; one heading per tube follows in List's order.
    QStringList headings{tr("Figure")};
    headings << List;
    ui->lvwCompare->setColumnCount(int(headings.size()));
    ui->lvwCompare->setHeaderLabels(headings);
    ui->btnClear->setEnabled(!List.isEmpty());
    if (std::size_t(List.size()) < tubeview::MinCompared) {
        ui->labCompare->setText(tr(FewTubesText));
        return;
    }
    // The first tube in the list is the reference every other column is compared with.
    ui->labCompare->setText(tr("Cells that differ from %1's are marked. Click on a tube's heading to show it.")
                            .arg(List.first()));

    std::vector<std::string> tubes;
    for (const QString& d : List)
        tubes.push_back(d.toStdString());
    // The hourglass lives only for the Compare call, whose result is copied out of the block.
    tubeview::TComparison comparison;
    {
        ruzedo::THourglass hourglass;
        comparison = tubeview::Compare(*Core, tubes);
    }

    // A new bold group row starts whenever a row's group differs from the current one, so a
    // group's rows must come together in Rows to share one heading.
    QTreeWidgetItem* group = nullptr;
    for (const auto& row : comparison.Rows) {
        // Rows no tube uses are skipped and start no group.
        if (!row.Used())
            continue;
        if (!group || group->text(0) != Text(row.Group)) {
            group = new QTreeWidgetItem(ui->lvwCompare, QStringList{Text(row.Group)});
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            group->setFirstColumnSpanned(true);
            group->setExpanded(true);
        }
        QStringList texts{Text(row.Figure)};
        for (const auto& cell : row.Cells)
            texts << Text(cell);
        auto* item = new QTreeWidgetItem(group, texts);
        // Columns are capped at MaxColumnWidth, so each cell's full text is its tooltip.
        for (int c = 1; c < texts.size(); ++c)
            item->setToolTip(c, texts[c]);
        // Differs is indexed by tube; the column is one further on because column 0 holds the
        // figure's name.
        for (std::size_t t = 0; t < row.Differs.size(); ++t) {
            if (!row.Differs[t])
                continue;
            const int column = int(t) + 1;
            item->setBackground(column, DifferenceColour());
            QFont marked = item->font(column);
            marked.setBold(true);
            item->setFont(column, marked);
            // This replaces the plain tooltip set above with one naming the reference tube.
            item->setToolTip(column, tr("%1 (differs from %2)").arg(texts[column], List.first()));
        }
    }
    ui->lvwCompare->expandAll();
    // Each column first fits its contents, then is cut back to MaxColumnWidth; a narrower column
    // keeps its own width.
    for (int c = 0; c < ui->lvwCompare->columnCount(); ++c) {
        ui->lvwCompare->resizeColumnToContents(c);
        ui->lvwCompare->setColumnWidth(c, std::min(ui->lvwCompare->columnWidth(c), MaxColumnWidth));
    }
}

void TfrmCompare::HeadingClicked(int column)
{
    // Column 0, the figures, and any column past the list ask for nothing.
    if (column >= 1 && column <= List.size())
        emit ShowDesignatorRequested(List[column - 1]);
}

void TfrmCompare::HeadingMenu(const QPoint& at)
{
    // logicalIndexAt gives -1 outside any section, which the check below rejects along with column
    // 0.
    const int column = ui->lvwCompare->header()->logicalIndexAt(at);
    if (column < 1 || column > List.size())
        return;
    popCompareHeading->clear();
    // The tube is copied by name before the menu runs, and RemoveTube finds it again with indexOf
    // once the menu has closed.
    const QString tube = List[column - 1];
    QAction* show = popCompareHeading->addAction(tr("Show %1").arg(tube));
    QAction* remove = popCompareHeading->addAction(tr("Remove from comparison"));
    remove->setObjectName(QStringLiteral("RemoveFromComparison1"));
    QAction* mine = popCompareHeading->addAction(tr("Add %1 to my tubes").arg(tube));
    mine->setObjectName(QStringLiteral("AddToMyTubes2"));
    // exec blocks until the menu closes and returns null when it is dismissed, which matches none
    // of the three actions.
    QAction* chosen = popCompareHeading->exec(ui->lvwCompare->header()->mapToGlobal(at));
    ruzedo::Guarded([&] {
        if (chosen == show)
            emit ShowDesignatorRequested(tube);
        else if (chosen == remove)
            RemoveTube(int(List.indexOf(tube)));
        else if (chosen == mine)
            emit AddToMyTubesRequested(tube);
    }, this);
}
