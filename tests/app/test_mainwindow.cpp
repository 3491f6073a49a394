// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its menus and actions, the shortcuts that act and the
// hidden ones that do not, F1, the advertisement, and the modal windows
// that leave the start-up state alone.
#include "AppTestSupport.h"
#include "tests/WidgetLookup.h"

#include "app/HelpHook.h"
#include "app/Program.h"
#include "platform/Settings.h"
#include "app/VerView.h"
#include "app/fAbout.h"
#include "app/fFind.h"
#include "app/fInfo.h"
#include "app/fRuzeDo.h"
#include "app/fStartup.h"
#include "platform/Shell.h"
#include "paramsearch/fParam.h"
#include "tubeview/fTubedata.h"
#include "tubeview/tabs/SubstitutesTab.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QtTest>

using widgettest::Child;

// Each private slot is a test; init builds a fresh program and main window before every one, and
// cleanup tears them down afterwards.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void menusShowTheDesignedItems();
    void actions_data();
    void actions();
    void shortcuts_data();
    void shortcuts();
    void f1ShowsTopicOneWhereverTheFocusIs();
    void f1InInformationAndAboutDoesNothing_data();
    void f1InInformationAndAboutDoesNothing();
    void closingModalWindowsKeepsTheStartUpState();
    void eachInfoCountsAnew();
    void aboutShowsTheSplashPictureAndStartsOnItsFirstTab();
    void advertOpensItsPageAndReportsNothing();
    void findThroughTheFrame_data();
    void findThroughTheFrame();
    void theWebSearchIsForTheTubeShown();
    void f1OnTheAdditionsShowsTheirTopics_data();
    void f1OnTheAdditionsShowsTheirTopics();
    void startUpLeavesTheFitsIndexToTheSubstitutesTab();
    void anEnlargedWindowGivesItsListsTheRoom();

private:
    // Bytes of a pack written from the small fixture source, rebuilt before every test and handed
    // to the program.
    std::vector<std::uint8_t> Pack;
    std::unique_ptr<TRuzeDoProgram> Program;
    TfrmRuzeDo* Main = nullptr;
    // Every help request the viewer hook saw, as the file>window name and the context number.
    QList<std::pair<QString, int>> HelpRequests;
    // Counts the "painted" step; the tests expect it still to be 1 after what they do, that is,
    // start-up ran once and nothing ran it again.
    int Activations = 0;
};

void TestMainWindow::init()
{
    QStandardPaths::setTestModeEnabled(true); // never the user's settings
    Pack = packwriter::WritePack(fixtures::SmallSource());
    // The counting is set up before the program is built, so the step of start-up itself is
    // counted.
    apptest::CountStep("painted", Activations);
    Program = std::make_unique<TRuzeDoProgram>(Pack);
    Main = Program->frmRuzeDo.get();
    HelpRequests.clear();
    // Cleared and re-hooked in every init, so HelpRequests holds only what the current test asked
    // for.
    THookHelpSystem::SetViewerHook([this](const QString& name, int context) { HelpRequests.push_back({name, context}); });
    apptest::ShowMainWindow(Main, Activations);
}

// Start-up shows a tube on the Pinout tab; the fits of the Substitutes tab,
// whose first grading builds an index, wait until that tab is looked at.
void TestMainWindow::startUpLeavesTheFitsIndexToTheSubstitutesTab()
{
    Main->TubeFrame->ShowDesignator(QStringLiteral("ECC83")); // as a restored last tube is
    auto* tabs = widgettest::Child<QTabWidget>(Main, "pgeData");
    auto* subs = widgettest::Child<tubeview::TSubstitutesTab>(Main, "tabSubs");
    QVERIFY(tabs->currentWidget() != subs);
    // The Substitutes tab is not current, so no fits index exists yet; making it current builds
    // the index.
    QVERIFY(!subs->FitsIndexBuilt());
    tabs->setCurrentWidget(subs);
    QVERIFY(subs->FitsIndexBuilt());
    QVERIFY(widgettest::Child<QLabel>(Main, "labFits")->text().startsWith(QStringLiteral("Fits the same socket")));
}

// Enlarged, the window gives the room to the filter list, the tabs' lists,
// the pin list and the diagram's panel; back at its designed size every one
// has its designed size again.
void TestMainWindow::anEnlargedWindowGivesItsListsTheRoom()
{
    Main->TubeFrame->ShowDesignator(QStringLiteral("ECC83"));
    auto* tabs = widgettest::Child<QTabWidget>(Main, "pgeData");
    // The order matters below: the first two names are checked only for height, and from index 2
    // on for width as well.
    const char* const names[] = {"lbFilter", "memPinout", "pnlPinoutRight", "lvwSubs",  "lvwFits",
                                 "lvwRatings", "lvwShort", "lvwSheets"};
    auto measure = [&] {
        QList<QSize> sizes;
        for (int tab = 0; tab < tabs->count(); ++tab) { // a page lays itself out when shown
            tabs->setCurrentIndex(tab);
            QApplication::processEvents();
        }
        // Ends on the first tab, so each call leaves the same state and two measurements can be
        // compared whole.
        tabs->setCurrentIndex(0);
        for (const char* name : names)
            sizes << widgettest::Child<QWidget>(Main, name)->size();
        return sizes;
    };
    const QSize designed = Main->size();
    const QList<QSize> before = measure();
    // 800 pixels wider and 400 taller; polled, since the window system can apply the new size
    // later.
    Main->resize(designed + QSize(800, 400));
    QTRY_COMPARE(Main->size(), designed + QSize(800, 400));
    const QList<QSize> enlarged = measure();
    for (qsizetype i = 0; i < before.size(); ++i) {
        // At least 100 of the 400 extra pixels must go to each one's height.
        QVERIFY2(enlarged[i].height() >= before[i].height() + 100, // lvwSubs and lvwFits share theirs
                 qPrintable(QStringLiteral("%1: %2 -> %3").arg(names[i]).arg(before[i].height()).arg(enlarged[i].height())));
        if (i >= 2) // the tabs' lists and the panel also widen; the filter list and the pin list keep their column
            QVERIFY2(enlarged[i].width() >= before[i].width() + 700, names[i]);
    }
    Main->resize(designed);
    QTRY_COMPARE(Main->size(), designed);
    // Back at the designed size, every size must equal its first measurement exactly.
    QCOMPARE(measure(), before);
}

void TestMainWindow::cleanup()
{
    // Main is cleared before Program is reset, since it points into the program about to be
    // destroyed.
    THookHelpSystem::SetViewerHook(nullptr);
    TfrmRuzeDo::ActivationTrace = nullptr;
    ruzedo::SetUrlHook(nullptr);
    Main = nullptr;
    Program.reset();
}

// The designed menus, File, Search and Help in this order on the menu bar,
// each beginning with its designed items, bound to their actions in order
// and shown or hidden as designed. Whatever is added comes after them,
// below a separator, and is none of the designed actions.
void TestMainWindow::menusShowTheDesignedItems()
{
    struct TDesigned {
        QMenu* Menu;
        QString Title;
        QStringList Items; // bound action's name, or "-" for a separator
        QStringList Shown; // what the user sees of them
    };
    // Items lists every designed entry, hidden ones included; Shown lists only the visible ones.
    // File has seven entries but shows three: Info, one separator and Exit, with the three print
    // actions and the other separator hidden.
    const TDesigned menus[] = {
        {Main->File1, "&File",
         {"actFileInfo", "-", "actPrintPreview", "actPrintSetup", "actPrint", "-", "actFileExit"},
         {"&Info", "-", "E&xit"}},
        {Main->Search1, "&Search",
         {"actSearchDesignator", "actSearchParametric", "actSearchHistory"},
         {"&Find by designator", "Parametric &search"}},
        {Main->Help1, "&Help", {"actHelpContents", "actHelpAbout"}, {"&Contents", "&About..."}},
    };
    QStringList designedActions;
    for (const auto& m : menus)
        for (const QString& item : m.Items)
            if (item != QLatin1String("-"))
                designedActions << item;

    // Menus must sit left to right in the table's order, so each place must be greater than the
    // last. A menu missing from the bar gives -1 and fails at once, since -1 is not greater than
    // -1.
    int lastPlace = -1;
    for (const auto& m : menus) {
        QCOMPARE(m.Menu->title(), m.Title);
        const int place = int(Main->menuBar()->actions().indexOf(m.Menu->menuAction()));
        QVERIFY2(place > lastPlace, qPrintable(m.Title));
        lastPlace = place;

        const QList<QAction*> items = m.Menu->actions();
        // Additions may follow, so only at least the designed count is required.
        QVERIFY(items.size() >= m.Items.size());
        QStringList bound, shown;
        // Only the first Items.size() entries are compared with the design.
        for (qsizetype i = 0; i < m.Items.size(); ++i) {
            QAction* item = items[i];
            bound << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
            if (item->isVisible())
                shown << (item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        QCOMPARE(bound, m.Items);
        QCOMPARE(shown, m.Shown);

        // Anything past the designed entries is an addition: it must begin with a visible
        // separator and reuse no designed action's name.
        const QList<QAction*> added = items.mid(m.Items.size());
        if (!added.isEmpty()) {
            QVERIFY2(added.first()->isSeparator() && added.first()->isVisible(),
                     qPrintable(m.Title + QStringLiteral(": the additions begin with a separator")));
            for (QAction* a : added)
                QVERIFY2(!designedActions.contains(a->objectName()), qPrintable(a->objectName()));
        }
    }
}

void TestMainWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("visible");
    // Hidden actions still carry their shortcuts; the shortcuts test checks that Ctrl+P and Ctrl+H
    // run nothing.
    QTest::newRow("exit") << "actFileExit" << "File" << "E&xit" << "Exit the application"
                          << QKeySequence(Qt::ALT | Qt::Key_F4) << true;
    QTest::newRow("print setup") << "actPrintSetup" << "File" << "Print setup" << "Adjust the printer settings"
                                 << QKeySequence() << false;
    QTest::newRow("print") << "actPrint" << "File" << "&Print" << "Print the current data sheet"
                           << QKeySequence(Qt::CTRL | Qt::Key_P) << false;
    QTest::newRow("info") << "actFileInfo" << "File" << "&Info" << "Display the database information summary"
                          << QKeySequence(Qt::CTRL | Qt::Key_I) << true;
    QTest::newRow("about") << "actHelpAbout" << "Help" << "&About..." << "About this application"
                           << QKeySequence() << true;
    QTest::newRow("find") << "actSearchDesignator" << "Search" << "&Find by designator"
                          << "Find a tube by its designator" << QKeySequence(Qt::CTRL | Qt::Key_F) << true;
    QTest::newRow("history") << "actSearchHistory" << "Search" << "&History" << "View the history of searches"
                             << QKeySequence(Qt::CTRL | Qt::Key_H) << false;
    QTest::newRow("preview") << "actPrintPreview" << "File" << "Print pre&view" << "Preview the prinout"
                             << QKeySequence() << false;
    QTest::newRow("parametric") << "actSearchParametric" << "Search" << "Parametric &search" << "Parametric search"
                                << QKeySequence(Qt::CTRL | Qt::Key_S) << true;
    QTest::newRow("contents") << "actHelpContents" << "Help" << "&Contents" << "" << QKeySequence(Qt::Key_F1)
                              << true;
}

void TestMainWindow::actions()
{
    QFETCH(QString, name);
    auto* action = Main->findChild<QAction*>(name);
    QVERIFY(action);
    // The category is held as a dynamic property of the action.
    QTEST(action->property("category").toString(), "category");
    QTEST(action->text(), "caption");
    QTEST(action->statusTip(), "hint");
    QTEST(action->shortcut(), "shortcut");
    QTEST(action->isVisible(), "visible");
}

void TestMainWindow::shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("action");     // the action that runs; empty: none
    QTest::addColumn<QString>("modalClass"); // the modal window it shows
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << int(Qt::ControlModifier) << "actFileInfo" << "TfrmRuzeDoInfo";
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << "actSearchParametric"
                            << "TfrmOrvaParam";
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier) << "actSearchDesignator" << "";
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << "actHelpContents" << "";
    QTest::newRow("Alt+F4") << int(Qt::Key_F4) << int(Qt::AltModifier) << "actFileExit" << "";
    QTest::newRow("Ctrl+P is hidden") << int(Qt::Key_P) << int(Qt::ControlModifier) << "" << "";
    QTest::newRow("Ctrl+H is hidden") << int(Qt::Key_H) << int(Qt::ControlModifier) << "" << "";
}

void TestMainWindow::shortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, action);
    QFETCH(QString, modalClass);

    // Every action of the window is watched, the additions' too: a key
    // runs its own action and nothing else.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // The spies are made in the order of all, so spy i watches all[i].
    const QList<QAction*> all = Main->findChildren<QAction*>();
    for (QAction* a : all)
        spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
    // Class name of the modal window the key brought up; empty if none came up.
    QString modalSeen;
    // The find dialog of Ctrl+F, if the frame shows it, is cancelled too.
    apptest::TOnModal onModal1([&](QWidget* modal) { modalSeen = QString::fromLatin1(modal->metaObject()->className()); });
    QSignalSpy closed(Main, &TfrmRuzeDo::Closed);

    QTest::keyClick(Main, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QStringList triggered;
    for (std::size_t i = 0; i < spies.size(); ++i)
        if (spies[i]->count() > 0)
            triggered << all[qsizetype(i)]->objectName();
    // Exactly the expected action and no other: Ctrl+P gives an empty list even though actPrint
    // carries that shortcut.
    QCOMPARE(triggered, action.isEmpty() ? QStringList() : QStringList{action});
    if (!modalClass.isEmpty())
        QCOMPARE(modalSeen, modalClass);
    // F1 must also have produced exactly one help request.
    if (action == QLatin1String("actHelpContents"))
        QCOMPARE(HelpRequests.size(), 1);
    // Only Alt+F4 may emit Closed.
    QCOMPARE(closed.count(), action == QLatin1String("actFileExit") ? 1 : 0);
    // Still 1: no key ran start-up again.
    QCOMPARE(Activations, 1);
}

void TestMainWindow::f1ShowsTopicOneWhereverTheFocusIs()
{
    QListWidget* list = widgettest::Child<QListWidget>(Main->TubeFrame, "lbFilter");
    list->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), 30000);
    QTest::keyClick(list, Qt::Key_F1);
    QCOMPARE(HelpRequests.size(), 1);
    QCOMPARE(HelpRequests[0].second, 1);
    // The request names the collection under help/ with the window name windefault; the path
    // itself is checked on the next line.
    QVERIFY2(HelpRequests[0].first.endsWith(QLatin1String("help/ruzedo.qhc>windefault")),
             qPrintable(HelpRequests[0].first));
    QCOMPARE(Main->HelpFilePath, QCoreApplication::applicationDirPath() + QStringLiteral("/help/ruzedo.qhc"));
}

void TestMainWindow::f1InInformationAndAboutDoesNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("information") << "actFileInfo";
    QTest::newRow("about") << "actHelpAbout";
}

void TestMainWindow::f1InInformationAndAboutDoesNothing()
{
    QFETCH(QString, action);
    bool seen = false;
    // F1 is pressed on the focus widget of the modal window, or on the modal window itself when
    // nothing has the focus.
    apptest::TOnModal onModal2([&](QWidget* modal) {
        seen = true;
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : modal;
        QTest::keyClick(target, Qt::Key_F1);
    });
    Main->findChild<QAction*>(action)->trigger();
    QVERIFY(seen);
    // Neither Information nor About made a help request.
    QVERIFY(HelpRequests.isEmpty());
}

void TestMainWindow::closingModalWindowsKeepsTheStartUpState()
{
    for (const char* action : {"actFileInfo", "actHelpAbout", "actSearchParametric"}) {
        // Each modal window is closed with Escape, so the loop goes on to the next action.
        apptest::TOnModal onModal3([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        Main->findChild<QAction*>(QLatin1String(action))->trigger();
    }
    // A short wait lets the events that follow the closing be handled before the count is checked.
    QTest::qWait(50);
    QCOMPARE(Activations, 1);
}

void TestMainWindow::eachInfoCountsAnew()
{
    QStringList counted;
    // Run twice with a fresh callback: both times the label must show 9, so the second count
    // starts anew rather than adding to the first.
    for (int i = 0; i < 2; ++i) {
        apptest::TOnModal onModal4([&](QWidget* modal) {
            auto* info = qobject_cast<TfrmRuzeDoInfo*>(modal);
            QVERIFY(info);
            counted << Child<QLabel>(info, "labDesignators")->text();
        });
        Main->actFileInfo->trigger();
    }
    QCOMPARE(counted, (QStringList{"9", "9"}));
    // No override cursor may be left behind after the counting.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestMainWindow::aboutShowsTheSplashPictureAndStartsOnItsFirstTab()
{
    // The splash's picture is compared pixel for pixel with the one in About.
    const QImage splashPicture = Program->frmRuzeDoStartup->Picture().toImage();
    QVERIFY(!splashPicture.isNull());
    QVERIFY(!Program->frmRuzeDoStartup->isVisible());
    // The first pass leaves About on tab 2, so the second pass proves it opens again on tab 0.
    for (int i = 0; i < 2; ++i) {
        bool seen = false;
        apptest::TOnModal onModal5([&](QWidget* modal) {
            auto* about = qobject_cast<TfrmRuzeDoAbout*>(modal);
            QVERIFY(about);
            seen = true;
            QCOMPARE(about->windowTitle(), QStringLiteral("About..."));
            QCOMPARE(Child<QTabWidget>(about, "PageControl1")->currentIndex(), 0);
            QCOMPARE(Child<QLabel>(about, "Image1")->pixmap().toImage(), splashPicture);
            QCOMPARE(Child<ruzedo::TVersionView>(about, "VersionLabel")->text(), QStringLiteral("Version: 1.1.1.40"));
            QCOMPARE(Child<QLabel>(about, "labApplication")->text(), QStringLiteral("ORVA Personal Edition 1.1"));
            Child<QTabWidget>(about, "PageControl1")->setCurrentIndex(2);
        });
        Main->actHelpAbout->trigger();
        QVERIFY(seen);
    }
}

void TestMainWindow::advertOpensItsPageAndReportsNothing()
{
    apptest::TBoxRecorder boxes;
    QStringList opened;
    bool hourglass = false;
    // The hook reports that no browser took the page; even so, no box may come up.
    ruzedo::SetUrlHook([&](const QString& address) {
        opened << address;
        // Sampled while the page is being handed over, so it shows whether the busy cursor was on
        // at that moment.
        hourglass = QGuiApplication::overrideCursor() != nullptr;
        return false; // no browser
    });
    QVERIFY(Main->imgAdvert->isVisible());
    QCOMPARE(Main->imgAdvert->pixmap().size(), QSize(370, 40));
    QTest::mouseClick(Main->imgAdvert, Qt::LeftButton);
    // The address opened is the AdvertUrl setting.
    QCOMPARE(opened, QStringList{ruzedo::settings::Text(ruzedo::settings::AdvertUrl)});
    QVERIFY2(hourglass, "the cursor shows the work while the page is handed over");
    QVERIFY(boxes.Boxes.empty());
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(Main->imgAdvert->toolTip().isEmpty());
}

void TestMainWindow::findThroughTheFrame_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("boxes");
    // Each row gives what is typed, the key that ends the find window, the expected list and the
    // number of boxes.
    QTest::newRow("cancel changes nothing") << "el" << int(Qt::Key_Escape) << QStringList{"0A2"} << 0;
    QTest::newRow("empty text: a notice, the list stays")
        << "" << int(Qt::Key_Return) << QStringList{"0A2"} << 1;
    QTest::newRow("letters find by prefix, any case") << "el" << int(Qt::Key_Return) << QStringList{"EL500"} << 0;
    // For "-" only the count is compared, as the check below shows.
    QTest::newRow("punctuation only lists every tube")
        << "-" << int(Qt::Key_Return)
        << QStringList{"0A2", "12AX7", "6L6-GT", "6V6-G", "807", "CV4004 (RAF)", "ECC83", "ecc83b", "EL500"} << 0;
}

void TestMainWindow::findThroughTheFrame()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QStringList, listed);
    QFETCH(int, boxes);
    apptest::TBoxRecorder recorder;
    QListWidget* list = widgettest::Child<QListWidget>(Main->TubeFrame, "lbFilter");
    QCOMPARE(list->count(), 1); // the start-up list: keys beginning with "0"

    apptest::TOnModal onModal([&](QWidget* modal) {
        // The modal window must be the program's find window; the typing goes into the field that
        // has the focus.
        QCOMPARE(modal, static_cast<QWidget*>(Program->frmRuzeDoFind.get()));
        QWidget* field = QApplication::focusWidget();
        QVERIFY(field);
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key(key));
    });
    QTest::keyClick(Main, Qt::Key_F, Qt::ControlModifier);
    // Seen confirms that Ctrl+F brought the find window up.
    QVERIFY(onModal.Seen);

    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    if (typed == QLatin1String("-"))
        QCOMPARE(shown.size(), listed.size());
    else
        QCOMPARE(shown, listed);
    QCOMPARE(int(recorder.Boxes.size()), boxes);
    // The notice given for empty text.
    if (boxes)
        QCOMPARE(recorder.Boxes[0].Text,
                 QStringLiteral("To find by designator, you must type in at least one character"));
}

void TestMainWindow::theWebSearchIsForTheTubeShown()
{
    QStringList opened;
    ruzedo::SetUrlHook([&](const QString& address) {
        opened << address;
        return true;
    });
    const QString shown = Main->TubeFrame->ShownDesignator();
    QVERIFY(!shown.isEmpty());
    // aboutToShow is emitted by hand, so the menu updates actSearchWeb's enabled state without
    // being opened.
    emit Main->Search1->aboutToShow();
    QVERIFY(Main->actSearchWeb->isEnabled());
    Main->actSearchWeb->trigger();
    // The address puts the designator of the tube shown into the query.
    QCOMPARE(opened, QStringList{QStringLiteral("https://duckduckgo.com/?q=%1+tube+datasheet+pdf").arg(shown)});
}

void TestMainWindow::f1OnTheAdditionsShowsTheirTopics_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("context");
    QTest::newRow("filter field") << "edtFilter" << 60;
    QTest::newRow("what the name says") << "labName" << 61;
}

void TestMainWindow::f1OnTheAdditionsShowsTheirTopics()
{
    QFETCH(QString, control);
    // Object names go to the lookup as Latin-1 text.
    auto* widget = widgettest::Child<QWidget>(Main->TubeFrame, control.toLatin1().constData());
    widget->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(widget->hasFocus(), 30000);
    QTest::keyClick(widget, Qt::Key_F1);
    QCOMPARE(HelpRequests.size(), 1);
    // 60 for the filter field and 61 for the name label, as the rows give.
    QTEST(HelpRequests[0].second, "context");
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
