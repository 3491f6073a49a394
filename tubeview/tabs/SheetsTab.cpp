// SPDX-License-Identifier: GPL-3.0-or-later
#include "SheetsTab.h"

#include "TabSupport.h"
#include "platform/HelpContext.h"
#include "platform/ListCopy.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "tubeview/core/TubedataCore.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tubeview {

namespace {

// Shows the tube's data sheet links in a five-column list, with a hidden panel above it that holds
// a line and a web search button for when there are none. A double click or the menu's first entry
// opens the selected link. Fill asks the core for the rows and sets TubeShown, which the menu's
// web search entry depends on. The panel's button and the menu's last entry both raise
// WebSearchRequested. This constant is the help topic given to that panel, so F1 on its button
// opens it through eventFilter.
constexpr int WebSearchHelp = 62; // the help topic of the web search

} // namespace

TSheetsTab::TSheetsTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent)
    : TTubeTab(db, core, parent, {"Data sheet links", "imgLedSheets", "Data sheet links"})
{
    lvwSheets = tabs::AddList(this, "TabSheet3", "lvwSheets");
    lvwSheets->setHeaderLabels({tr("Relation"), tr("Tube"), tr("Site"), tr("Format"), tr("Data sheet URL")});
    lvwSheets->setToolTip(tr("Right click for menu"));
    // Each column starts just wide enough for its heading plus the 14-pixel padding that TextWidth
    // adds.
    for (int c = 0; c < lvwSheets->columnCount(); ++c)
        lvwSheets->setColumnWidth(c, tabs::TextWidth(lvwSheets, lvwSheets->headerItem()->text(c)));
    connect(lvwSheets, &QTreeWidget::itemDoubleClicked, this, [this] { lvwSheetsDblClick(); });
    popSheets = new QMenu(lvwSheets);
    popSheets->setObjectName(QStringLiteral("popSheets"));
    Opendatasheet1 = popSheets->addAction(tr("&Open data sheet"));
    Opendatasheet1->setObjectName(QStringLiteral("Opendatasheet1"));
    connect(Opendatasheet1, &QAction::triggered, this, [this] { lvwSheetsDblClick(); });

    // With no sheets: a line that says so, and the web search.
    NoSheets = tabs::MakeNothingPanel(this, "pnlNoSheets", "labNoSheets");
    auto* pnlNoSheets = NoSheets.Panel;
    btnSearchWeb = new QPushButton(tr(tubeview::tabs::SearchWebText), pnlNoSheets);
    btnSearchWeb->setObjectName(QStringLiteral("btnSearchWeb"));
    connect(btnSearchWeb, &QPushButton::clicked, this, &TTubeTab::WebSearchRequested);
    pnlNoSheets->layout()->addWidget(btnSearchWeb);
    // Lets eventFilter see F1 pressed on the button.
    btnSearchWeb->installEventFilter(this);
    ruzedo::SetHelpContext(pnlNoSheets, WebSearchHelp);
    // AddList gave the tab a vertical box holding only the list, so index 0 puts the panel above
    // the list.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, pnlNoSheets);

    lvwSheets->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvwSheets, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ruzedo::Guarded([&] {
            // Sets which entries are enabled before exec, which blocks until the menu closes.
            popSheetsPopup(TubeShown);
            popSheets->exec(lvwSheets->viewport()->mapToGlobal(at));
        }, this);
    });
    ruzedo::InstallListCopy(lvwSheets, popSheets);
    // The web search is the menu's last row, below the links' commands.
    popSheets->addSeparator();
    SearchWeb2 = popSheets->addAction(tr(tubeview::tabs::SearchWebText));
    SearchWeb2->setObjectName(QStringLiteral("SearchWeb2"));
    connect(SearchWeb2, &QAction::triggered, this, &TTubeTab::WebSearchRequested);
}

void TSheetsTab::Fill(TShownTube& tube)
{
    // Nothing in this class clears it, so after the first fill the menu's web search stays
    // enabled.
    TubeShown = true;
    const std::int32_t key = tube.Key();
    FillRowList<TSheetRow>(
        lvwSheets, 0, [&](auto& out) { Core.FillSheets(key, out); },
        [](const TSheetRow& s) {
            // The column order follows the headings; the address in column 4 is what
            // lvwSheetsDblClick opens.
            return QStringList{tabs::Text(s.Relation), tabs::Text(s.Tube), tabs::Text(s.Site), tabs::Text(s.Format),
                               tabs::Text(s.Url)};
        },
        [&] {
            tabs::ShowNothing(NoSheets, !HasData(),
                              tr("The database has no data sheet links for %1.").arg(tube.Designator()));
        });
}

void TSheetsTab::lvwSheetsDblClick()
{
    ruzedo::Guarded([&] {
        const auto selected = lvwSheets->selectedItems();
        if (selected.isEmpty())
            return;
        // MakeList allows one selected row, so the first is the row double-clicked; column 4 holds
        // its address.
        const QString address = selected.first()->text(4);
        if (!ruzedo::OpenUrl(address))
            ruzedo::ShowAddressMessage(ruzedo::TBoxKind::Warning, tr(tubeview::tabs::BrowserFailedText), address,
                                       this);
    }, this);
}

void TSheetsTab::popSheetsPopup(bool tubeShown)
{
    // Opening needs a selected row, and the web search needs a shown tube to search for.
    Opendatasheet1->setEnabled(!lvwSheets->selectedItems().isEmpty());
    SearchWeb2->setEnabled(tubeShown);
}

bool TSheetsTab::eventFilter(QObject* watched, QEvent* event)
{
    // Only F1 on the search button is taken here, and only when OwnTopicKey finds a topic; every
    // other event goes to the base filter.
    if (watched == btnSearchWeb && tabs::OwnTopicKey(watched, event))
        return true;
    return TTubeTab::eventFilter(watched, event);
}

} // namespace tubeview
