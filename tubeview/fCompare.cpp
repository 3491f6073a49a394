#include "fCompare.h"

#include "platform/HelpContext.h"
#include "platform/ListCopy.h"
#include "platform/Messages.h"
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
const char* const TubesKey = "Compare/Tubes";
const char* const FewTubesText =
    "Select two to six tubes in the Filter list (Ctrl or Shift with a click), or add them with \"Add to "
    "comparison\" in the Filter list's or the search results' menu; then choose Compare (Ctrl+K).";

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

TfrmCompare::TfrmCompare(datapack::TDatabase& db, QWidget* parent)
    : QDialog(parent), Db(db), Core(std::make_unique<tubeview::TTubedataCore>(db))
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(tr("Compare"));
    setSizeGripEnabled(true);
    ruzedo::SetHelpContext(this, CompareHelpContext);

    auto* layout = new QVBoxLayout(this);
    labCompare = new QLabel(this);
    labCompare->setObjectName(QStringLiteral("labCompare"));
    labCompare->setWordWrap(true);
    layout->addWidget(labCompare);

    lvwCompare = new QTreeWidget(this);
    lvwCompare->setObjectName(QStringLiteral("lvwCompare"));
    lvwCompare->setRootIsDecorated(false);
    lvwCompare->setItemsExpandable(false);
    lvwCompare->setUniformRowHeights(true);
    lvwCompare->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwCompare->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwCompare->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwCompare->setAllColumnsShowFocus(true);
    lvwCompare->setIndentation(12);
    lvwCompare->header()->setSectionsMovable(false);
    lvwCompare->header()->setSectionsClickable(true);
    lvwCompare->header()->setStretchLastSection(false);
    lvwCompare->header()->setToolTip(tr("Click on a tube to show it in the main window; right click to remove it"));
    lvwCompare->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvwCompare->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ruzedo::Guarded([&] { HeadingClicked(column); }, this); });
    connect(lvwCompare->header(), &QWidget::customContextMenuRequested, this, &TfrmCompare::HeadingMenu);
    ruzedo::InstallListCopy(lvwCompare);
    layout->addWidget(lvwCompare, 1);

    popCompareHeading = new QMenu(this);
    popCompareHeading->setObjectName(QStringLiteral("popCompareHeading"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnClear = new QPushButton(tr("C&lear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setAutoDefault(false);
    connect(btnClear, &QPushButton::clicked, this, &TfrmCompare::ClearTubes);
    buttons->addWidget(btnClear);
    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    resize(780, 520);
    Render();
}

TfrmCompare::~TfrmCompare() = default;

QColor TfrmCompare::DifferenceColour()
{
    return QColor(255, 228, 160);
}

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
    if (std::size_t(designators.size()) > tubeview::MaxCompared) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Information,
                            tr("A comparison holds two to six tubes; %1 are selected.").arg(designators.size()), this);
        return;
    }
    List = designators;
    List.removeDuplicates();
    Render();
    emit TubesChanged(List);
}

void TfrmCompare::AddTubes(const QStringList& designators)
{
    QStringList left;
    for (const QString& d : designators) {
        if (List.contains(d))
            continue;
        if (std::size_t(List.size()) < tubeview::MaxCompared)
            List << d;
        else
            left << d;
    }
    Render();
    emit TubesChanged(List);
    if (!left.isEmpty())
        ruzedo::ShowMessage(ruzedo::TBoxKind::Information,
                            tr("A comparison holds at most six tubes; not added: %1").arg(left.join(QStringLiteral(", "))),
                            this);
}

void TfrmCompare::RemoveTube(int index)
{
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
    settings.setValue(QLatin1String(TubesKey), List);
}

void TfrmCompare::LoadSettings(const QSettings& settings)
{
    List.clear();
    for (const QString& d : settings.value(QLatin1String(TubesKey)).toStringList())
        if (std::size_t(List.size()) < tubeview::MaxCompared && !List.contains(d) && Known(d))
            List << d;
    Render();
}

// With fewer than two tubes the table holds the tubes' headings alone and
// the line above it says how to fill it; a failed comparison (a damaged
// pack) leaves the same and lets the error go on.
void TfrmCompare::Render()
{
    lvwCompare->clear();
    QStringList headings{tr("Figure")};
    headings << List;
    lvwCompare->setColumnCount(int(headings.size()));
    lvwCompare->setHeaderLabels(headings);
    btnClear->setEnabled(!List.isEmpty());
    if (std::size_t(List.size()) < tubeview::MinCompared) {
        labCompare->setText(tr(FewTubesText));
        return;
    }
    labCompare->setText(tr("Cells that differ from %1's are marked. Click on a tube's heading to show it.")
                            .arg(List.first()));

    std::vector<std::string> tubes;
    for (const QString& d : List)
        tubes.push_back(d.toStdString());
    tubeview::TComparison comparison;
    {
        ruzedo::THourglass hourglass;
        comparison = tubeview::Compare(*Core, tubes);
    }

    QTreeWidgetItem* group = nullptr;
    for (const auto& row : comparison.Rows) {
        if (!row.Used())
            continue;
        if (!group || group->text(0) != Text(row.Group)) {
            group = new QTreeWidgetItem(lvwCompare, QStringList{Text(row.Group)});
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
        for (int c = 1; c < texts.size(); ++c)
            item->setToolTip(c, texts[c]);
        for (std::size_t t = 0; t < row.Differs.size(); ++t) {
            if (!row.Differs[t])
                continue;
            const int column = int(t) + 1;
            item->setBackground(column, DifferenceColour());
            QFont marked = item->font(column);
            marked.setBold(true);
            item->setFont(column, marked);
            item->setToolTip(column, tr("%1 (differs from %2)").arg(texts[column], List.first()));
        }
    }
    lvwCompare->expandAll();
    for (int c = 0; c < lvwCompare->columnCount(); ++c) {
        lvwCompare->resizeColumnToContents(c);
        lvwCompare->setColumnWidth(c, std::min(lvwCompare->columnWidth(c), MaxColumnWidth));
    }
}

void TfrmCompare::HeadingClicked(int column)
{
    if (column >= 1 && column <= List.size())
        emit ShowDesignatorRequested(List[column - 1]);
}

void TfrmCompare::HeadingMenu(const QPoint& at)
{
    const int column = lvwCompare->header()->logicalIndexAt(at);
    if (column < 1 || column > List.size())
        return;
    popCompareHeading->clear();
    const QString tube = List[column - 1];
    QAction* show = popCompareHeading->addAction(tr("Show %1").arg(tube));
    QAction* remove = popCompareHeading->addAction(tr("Remove from comparison"));
    remove->setObjectName(QStringLiteral("RemoveFromComparison1"));
    QAction* chosen = popCompareHeading->exec(lvwCompare->header()->mapToGlobal(at));
    ruzedo::Guarded([&] {
        if (chosen == show)
            emit ShowDesignatorRequested(tube);
        else if (chosen == remove)
            RemoveTube(int(List.indexOf(tube)));
    }, this);
}
