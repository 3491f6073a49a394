// SPDX-License-Identifier: GPL-3.0-or-later
#include "SubstitutesTab.h"

#include "TabSupport.h"
#include "platform/HelpContext.h"
#include "platform/ListCopy.h"
#include "tubeview/core/Fits.h"
#include "tubeview/core/TubedataCore.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace tubeview {

namespace {

// Splits the tab into the written substitutes from Core.FillSubstitutes and, below them, the tubes
// TFitFinder grades as fitting the same socket. Fill refills the substitutes at once but only
// records the designator in FitsFor; the fits are graded by FillWaitingFits, either at once when
// the tab is visible or from showEvent later. FillFits keeps the graded rows in FitRows, and
// ShowFits draws them, narrowed to the user's types when "Only my tubes" is ticked. Clicks emit
// ShowDesignatorRequested, and the fits menu emits AddToComparisonRequested. This is the least
// column width of both lists.
constexpr int SubstituteMinWidth = 120;
// The help topic set on the fits list and its heading.
constexpr int FitsHelpContext = 63;

} // namespace

TSubstitutesTab::TSubstitutesTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent)
    : TTubeTab(db, core, parent, {"Substitutes", "imgLedSubs", "Substitutes"})
{
    setObjectName(QStringLiteral("tabSubs"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splSubs"));
    // Neither pane can be dragged shut.
    split->setChildrenCollapsible(false);
    box->addWidget(split);

    // The written substitutes, with a line over them when there are none;
    // the list below stays.
    auto* subs = new QWidget(split);
    subs->setObjectName(QStringLiteral("pnlSubs"));
    auto* subsBox = new QVBoxLayout(subs);
    subsBox->setContentsMargins(0, 0, 0, 0);
    subsBox->setSpacing(0);
    NoSubs = tabs::MakeNothingPanel(subs, "pnlNoSubs", "labNoSubs");
    // Added ahead of the list, so the line shows above it.
    subsBox->addWidget(NoSubs.Panel);
    lvwSubs = tabs::MakeList(subs, "lvwSubs");
    subsBox->addWidget(lvwSubs);
    lvwSubs->setHeaderLabels({tr("Substitute"), tr("Category")});
    for (int c = 0; c < 2; ++c)
        lvwSubs->setColumnWidth(c, SubstituteMinWidth);
    connect(lvwSubs, &QTreeWidget::itemClicked, this, [this] { lvwSubsClick(); });
    ruzedo::InstallListCopy(lvwSubs);

    auto* fits = new QWidget(split);
    fits->setObjectName(QStringLiteral("pnlFits"));
    auto* fitsBox = new QVBoxLayout(fits);
    fitsBox->setContentsMargins(0, 4, 0, 0);
    fitsBox->setSpacing(2);
    labFits = new QLabel(tr("Fits the same socket"), fits);
    labFits->setObjectName(QStringLiteral("labFits"));
    QFont bold = labFits->font();
    bold.setBold(true);
    labFits->setFont(bold);
    // "Only my tubes" beside the heading, shown once the shell says what
    // the user has.
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(labFits);
    // Said once beside the heading rather than on every line whose heater
    // current differs (TFitList::SeriesNote).
    labSeriesNote = new QLabel(tabs::Text(SeriesNoteText()), fits);
    labSeriesNote->setObjectName(QStringLiteral("labSeriesNote"));
    labSeriesNote->hide();
    heading->addSpacing(12);
    heading->addWidget(labSeriesNote, 1);
    chkOnlyMine = new QCheckBox(tr("Only my tubes"), fits);
    chkOnlyMine->setObjectName(QStringLiteral("chkOnlyMine"));
    chkOnlyMine->setToolTip(tr("List only the tubes of types you have in My tubes"));
    // Stays hidden until SetOwnedTypes is given a function.
    chkOnlyMine->hide();
    heading->addWidget(chkOnlyMine);
    fitsBox->addLayout(heading);
    // Toggling only filters the stored FitRows again; nothing is graded again.
    connect(chkOnlyMine, &QCheckBox::toggled, this, [this] { ShowFits(); });
    lvwFits = tabs::MakeList(fits, "lvwFits");
    // Overrides MakeList's single selection so that several tubes can go to the comparison
    // together.
    lvwFits->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwFits->setHeaderLabels({tr("Tube"), tr("Grade"), tr("Reasons")});
    // Also overrides MakeList, so the Reasons column takes the spare width.
    lvwFits->header()->setStretchLastSection(true);
    fitsBox->addWidget(lvwFits);
    ruzedo::SetHelpContext(lvwFits, FitsHelpContext);
    ruzedo::SetHelpContext(labFits, FitsHelpContext);
    connect(lvwFits, &QTreeWidget::itemClicked, this, [this] { lvwFitsClick(); });

    popFits = new QMenu(lvwFits);
    popFits->setObjectName(QStringLiteral("popFits"));
    AddToComparison2 = popFits->addAction(tr("Add to comparison"));
    AddToComparison2->setObjectName(QStringLiteral("AddToComparison2"));
    connect(AddToComparison2, &QAction::triggered, this, [this] {
        QStringList tubes;
        // For example, three selected rows send three designators, each read from column 0.
        for (const auto* item : lvwFits->selectedItems())
            tubes << item->text(0);
        if (!tubes.isEmpty())
            emit AddToComparisonRequested(tubes);
    });
    ruzedo::InstallListCopy(lvwFits, popFits);
    lvwFits->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvwFits, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click on an unselected row acts on that row.
        if (auto* item = lvwFits->itemAt(at); item && !item->isSelected())
            lvwFits->setCurrentItem(item);
        // Enabled only when there is something to add.
        AddToComparison2->setEnabled(!lvwFits->selectedItems().isEmpty());
        // popup returns at once, unlike exec.
        popFits->popup(lvwFits->viewport()->mapToGlobal(at));
    });
    split->setStretchFactor(0, 1);
    // The fits pane gets twice the substitutes pane's share of spare height.
    split->setStretchFactor(1, 2);
}

// Defined here, where Fits.h makes TFitFinder complete, as the unique_ptr's deleter needs.
TSubstitutesTab::~TSubstitutesTab() = default;

void TSubstitutesTab::Fill(TShownTube& tube)
{
    lvwFits->clear(); // never the last tube's candidates under this one's name
    const std::int32_t key = tube.Key();
    FillRowList<TSubstituteRow>(
        lvwSubs, SubstituteMinWidth, [&](auto& out) { Core.FillSubstitutes(key, out); },
        [](const TSubstituteRow& s) { return QStringList{tabs::Text(s.Tube), tabs::Text(s.Category)}; },
        [&] {
            tabs::ShowNothing(NoSubs, !HasData(), tr("The database has no substitutes for %1.").arg(tube.Designator()));
        });
    // The fits are graded when the tab is seen: the first grading builds an
    // index, which start-up and a tube looked at on another tab do without.
    FitsFor = tube.Designator();
    FitRows.clear(); // "Only my tubes" has nothing to narrow until then
    // With FitsListed false, ShowFits returns at once until the new grading has run.
    FitsListed = false;
    // A hidden tab leaves the grading to showEvent.
    if (isVisible())
        FillWaitingFits();
}

void TSubstitutesTab::showEvent(QShowEvent* event)
{
    TTubeTab::showEvent(event);
    // Grades a tube left waiting by a Fill that came while the tab was hidden; with nothing
    // waiting it returns at once.
    FillWaitingFits();
}

void TSubstitutesTab::FillWaitingFits()
{
    if (FitsFor.isEmpty())
        return;
    // FitsFor is emptied before grading, so a failed grading is not tried again on the next show,
    // and each tube is graded once.
    const QString designator = std::exchange(FitsFor, QString());
    // The list below is an aid beside the written substitutes: a failure
    // there is said in its heading and stops nothing else.
    try {
        FillFits(designator);
    } catch (const std::exception& e) {
        // Keeps a half-filled list from staying under the error heading.
        lvwFits->clear();
        labFits->setText(tr("Fits the same socket: %1").arg(QString::fromStdString(e.what())));
    }
}

void TSubstitutesTab::FillFits(const QString& designator)
{
    // Clears what the last grading left, so a throw from Find leaves an empty list.
    FitRows.clear();
    FitsListed = false;
    lvwFits->clear();
    labSeriesNote->hide();
    if (!Finder)
        Finder = std::make_unique<TFitFinder>(Db);
    const auto list = Finder->Find(designator.toStdString());
    for (const auto& fit : list.Candidates) {
        QStringList reasons;
        for (const auto& r : fit.Reasons)
            reasons << tabs::Text(r);
        // The Reasons cell joins the reasons on one line, as in "a; b", while the tip lists them
        // as "- a" and "- b" on separate lines; a fit with no reasons gets an empty tip.
        const QString joined = reasons.join(QStringLiteral("; "));
        // The reasons can run long: the whole text as the cell's tip.
        FitRows.push_back({{tabs::Text(fit.Designator),
                            tabs::Text(FitGradeText(fit.Grade)) + (fit.Contradicts ? tr(" (see reasons)") : QString()),
                            joined},
                           reasons.isEmpty() ? QString() : QStringLiteral("- ") + reasons.join(QStringLiteral("\n- "))});
    }
    // Shown only with a known pinout, since otherwise no list is drawn.
    labSeriesNote->setVisible(list.SeriesNote && !list.BasingName.empty());
    // An empty basing name means the pinout is unknown; any candidates stay in FitRows, but
    // ShowFits ignores them and the list stays empty.
    FitsListed = !list.BasingName.empty();
    if (!FitsListed) {
        labFits->setText(tr("Fits the same socket: the pinout of %1 is not known").arg(designator));
        return;
    }
    ShowFits();
}

void TSubstitutesTab::ShowFits()
{
    if (!FitsListed)
        return;
    // Narrowing needs the box shown, ticked and a function to ask; a ticked box with no function
    // lists every fit.
    const bool onlyMine = !chkOnlyMine->isHidden() && chkOnlyMine->isChecked() && OwnedTypes;
    // The owned types are asked for once per redraw.
    const QStringList owned = onlyMine ? OwnedTypes() : QStringList();
    // Keeps the list from repainting while it is cleared and refilled, and restores updates even
    // if an error leaves.
    tabs::TUpdateBracket bracket(lvwFits);
    lvwFits->clear();
    std::vector<QStringList> rows;
    std::vector<const TFitRow*> shown;
    for (const auto& row : FitRows)
        if (!onlyMine || owned.contains(row.Texts[0], Qt::CaseInsensitive)) {
            rows.push_back(row.Texts);
            shown.push_back(&row);
        }
    tabs::FillFitted(lvwFits, rows, SubstituteMinWidth);
    for (int i = 0; i < lvwFits->topLevelItemCount(); ++i)
        lvwFits->topLevelItem(i)->setToolTip(2, shown[std::size_t(i)]->Tip);
    const int count = lvwFits->topLevelItemCount();
    // For example, 2 owned out of 7 fits gives "2 of your tubes (of 7)"; without narrowing, 1
    // gives "(1 tube)" and 3 gives "(3 tubes)".
    if (onlyMine)
        labFits->setText(count == 0 ? tr("Fits the same socket: none of your tubes (of %1)").arg(FitRows.size())
                                    : tr("Fits the same socket: %1 of your tubes (of %2)").arg(count).arg(FitRows.size()));
    else
        labFits->setText(count == 1 ? tr("Fits the same socket (1 tube)") : tr("Fits the same socket (%1 tubes)").arg(count));
}

void TSubstitutesTab::SetOwnedTypes(std::function<QStringList()> owned)
{
    OwnedTypes = std::move(owned);
    // An empty function hides the box again, and ShowFits then lists every fit.
    chkOnlyMine->setVisible(bool(OwnedTypes));
    // Redraws at once; before the first grading ShowFits does nothing.
    ShowFits();
}

void TSubstitutesTab::RefreshOwned()
{
    // An unticked box lists every fit whatever the user owns, so only a ticked box needs a redraw.
    if (chkOnlyMine->isChecked())
        ShowFits();
}

void TSubstitutesTab::lvwSubsClick()
{
    const auto selected = lvwSubs->selectedItems();
    if (selected.isEmpty())
        return;
    const QString tube = selected.first()->text(0); // the list is refilled by the call
    emit ShowDesignatorRequested(tube);
}

void TSubstitutesTab::lvwFitsClick()
{
    const auto selected = lvwFits->selectedItems();
    if (selected.size() != 1)
        return; // Ctrl or Shift widens a selection for the comparison
    const QString tube = selected.first()->text(0);
    emit ShowDesignatorRequested(tube);
}

} // namespace tubeview
