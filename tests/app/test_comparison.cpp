// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison through the whole program: the Tubes menu, Ctrl+K on the
// tubes selected in the filter list, "Add to comparison" from the filter
// list and the search results, and a column heading that shows its tube
// in the main window.
#include "AppTestSupport.h"
#include "tests/WidgetLookup.h"

#include "app/Program.h"
#include "app/fRuzeDo.h"
#include "paramsearch/fParam.h"
#include "tubeview/fCompare.h"
#include "tubeview/fTubedata.h"

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest>

using widgettest::Child;

// Each test function runs against a fresh program built from SmallSource in init, which cleanup
// then tears down.
class TestComparison : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tubesMenuHoldsTheComparison();
    void ctrlKComparesTheSelectedTubes_data();
    void ctrlKComparesTheSelectedTubes();
    void addedFromTheFilterListAndTheSearch();
    void headingShowsItsTubeInTheMainWindow();
    void theStatusLineSaysWhatWasAdded_data();
    void theStatusLineSaysWhatWasAdded();

private:
    void Select(const QStringList& tubes);

    std::unique_ptr<TRuzeDoProgram> Program;
    TfrmRuzeDo* Main = nullptr;
    QListWidget* List = nullptr;
    int Activations = 0;
};

// The trace is hooked before the program is built so that its first "filtered" step is counted,
// and ShowMainWindow waits for that count to reach 1. If the wait failed, init returns before
// looking up controls in a window that never came up.
void TestComparison::init()
{
    apptest::CountStep("filtered", Activations);
    Program = std::make_unique<TRuzeDoProgram>(packwriter::WritePack(fixtures::SmallSource()));
    Main = Program->frmRuzeDo.get();
    apptest::ShowMainWindow(Main, Activations);
    if (QTest::currentTestFailed())
        return;
    List = Child<QListWidget>(Main->TubeFrame, "lbFilter");
    // This lets Select find any designator of the source.
    Main->TubeFrame->FilterByPrefix(QString()); // every tube
}

// The static trace is cleared so that no hook is left counting into this object. Main points into
// Program, so it is dropped before Program is reset.
void TestComparison::cleanup()
{
    TfrmRuzeDo::ActivationTrace = nullptr;
    Main = nullptr;
    Program.reset();
}

// As Ctrl+click does: the current item (the one shown) is the first.
void TestComparison::Select(const QStringList& tubes)
{
    // Tubes are selected in the given order. A name missing from the list fails the test, with
    // that name as the message.
    List->clearSelection();
    for (const QString& tube : tubes) {
        const auto found = List->findItems(tube, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(tube));
        found.first()->setSelected(true);
    }
}

void TestComparison::tubesMenuHoldsTheComparison()
{
    QStringList items;
    for (QAction* action : Main->Tubes1->actions())
        items << action->text();
    QCOMPARE(Main->Tubes1->title(), QStringLiteral("&Tubes"));
    // The comparison first; what came later (My tubes) below a separator.
    QCOMPARE(items.mid(0, 2), (QStringList{"&Add to comparison", "&Compare"}));
    // The separator is checked only when the menu holds more than the two comparison actions.
    if (items.size() > 2)
        QVERIFY(Main->Tubes1->actions().at(2)->isSeparator());
    QCOMPARE(Main->CompareTubes->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    QCOMPARE(List->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// Ctrl+K shows the selection when two or more tubes are selected, and otherwise the tubes already
// collected. More than six selected gives one message box, no window, and an unchanged comparison.
void TestComparison::ctrlKComparesTheSelectedTubes_data()
{
    QTest::addColumn<QStringList>("collected"); // the comparison before
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("compared");
    QTest::addColumn<int>("boxes");
    QTest::newRow("two selected") << QStringList{} << QStringList{"ECC83", "EL500"} << true
                                  << QStringList{"ECC83", "EL500"} << 0;
    QTest::newRow("a selection replaces what was collected")
        << QStringList{"807", "0A2"} << QStringList{"6L6-GT", "6V6-G", "ECC83"} << true
        << QStringList{"6L6-GT", "6V6-G", "ECC83"} << 0;
    QTest::newRow("one selected: the collected tubes") << QStringList{"807", "0A2"} << QStringList{"ECC83"} << true
                                                       << QStringList{"807", "0A2"} << 0;
    QTest::newRow("one selected, nothing collected: the window says how")
        << QStringList{} << QStringList{"ECC83"} << true << QStringList{} << 0;
    QTest::newRow("seven selected: a notice and no window")
        << QStringList{"807", "0A2"} << QStringList{"0A2", "12AX7", "6L6-GT", "6V6-G", "807", "ECC83", "EL500"}
        << false << QStringList{"807", "0A2"} << 1;
}

void TestComparison::ctrlKComparesTheSelectedTubes()
{
    QFETCH(QStringList, collected);
    QFETCH(QStringList, selected);
    QFETCH(bool, shown);
    QFETCH(QStringList, compared);
    QFETCH(int, boxes);
    apptest::TBoxRecorder recorder;
    Program->frmCompare->SetTubes(collected);
    Select(selected);
    // Recorded so that the test can check Ctrl+K leaves the tube shown in the main window
    // unchanged.
    const QString before = Main->TubeFrame->ShownDesignator();
    QTest::keyClick(Main, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(Program->frmCompare->isVisible(), shown);
    QCOMPARE(Program->frmCompare->Tubes(), compared);
    QCOMPARE(int(recorder.Boxes.size()), boxes);
    QCOMPARE(Main->TubeFrame->ShownDesignator(), before);
}

// Adding only appends: the popup adds in the list's order rather than the selection order, and the
// Tubes menu and the search results put theirs after. Nothing opens the window or shows a box.
void TestComparison::addedFromTheFilterListAndTheSearch()
{
    apptest::TBoxRecorder recorder;
    Select({"ECC83", "807"});
    auto* menu = Child<QMenu>(Main->TubeFrame, "popFilter");
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Add to comparison"));
    menu->actions().first()->trigger();
    QCOMPARE(Program->frmCompare->Tubes(), (QStringList{"807", "ECC83"})); // in the list's order
    Select({"EL500"});
    Main->AddToComparison->trigger();
    emit Program->frmOrvaParam->AddToComparisonRequested({"6V6-G"});
    QCOMPARE(Program->frmCompare->Tubes(), (QStringList{"807", "ECC83", "EL500", "6V6-G"}));
    QVERIFY(!Program->frmCompare->isVisible());
    QVERIFY(recorder.Boxes.empty());
}

void TestComparison::headingShowsItsTubeInTheMainWindow()
{
    Select({"ECC83", "EL500", "807"});
    Main->CompareTubes->trigger();
    QCOMPARE(Program->frmCompare->Tubes(), (QStringList{"807", "ECC83", "EL500"}));
    QVERIFY(Program->frmCompare->isVisible());
    // With 807, ECC83 and EL500 compared, section 1 is 807 and section 3 is EL500, so the first
    // section is not a tube's.
    emit Child<QTreeWidget>(Program->frmCompare.get(), "lvwCompare")->header()->sectionClicked(1);
    QCOMPARE(Main->TubeFrame->ShownDesignator(), QStringLiteral("807"));
    emit Child<QTreeWidget>(Program->frmCompare.get(), "lvwCompare")->header()->sectionClicked(3);
    QCOMPARE(Main->TubeFrame->ShownDesignator(), QStringLiteral("EL500"));
}

// The limit is six tubes. With six already in, nothing is added and one box appears. With five in
// and two offered, only 12AX7 fits: the message reports it, then the limit, and one box appears.
void TestComparison::theStatusLineSaysWhatWasAdded_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("adding");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("boxes"); // the notice past six stays as it was
    const QStringList five{"807", "ECC83", "EL500", "6V6-G", "6L6-GT"};
    const QStringList six = five + QStringList{"12AX7"};
    QTest::newRow("one") << QStringList{"807", "ECC83"} << QStringList{"EL500"}
                         << "EL500 added: 3 tubes to compare" << 0;
    QTest::newRow("the first") << QStringList{} << QStringList{"EL500"} << "EL500 added: 1 tube to compare" << 0;
    QTest::newRow("several") << QStringList{"807", "ECC83"} << QStringList{"6V6-G", "EL500"}
                             << "6V6-G, EL500 added: 4 tubes to compare" << 0;
    QTest::newRow("some already there") << QStringList{"807", "ECC83"} << QStringList{"ECC83", "EL500"}
                                        << "EL500 added: 3 tubes to compare" << 0;
    QTest::newRow("already there") << QStringList{"807", "ECC83"} << QStringList{"ECC83"}
                                   << "ECC83 is already in the comparison" << 0;
    QTest::newRow("all already there") << QStringList{"807", "ECC83"} << QStringList{"807", "ECC83"}
                                       << "807, ECC83 are already in the comparison" << 0;
    QTest::newRow("full") << six << QStringList{"CV4004 (RAF)"} << "The comparison holds at most 6 tubes" << 1;
    QTest::newRow("filled up") << five << QStringList{"12AX7", "CV4004 (RAF)"}
                               << "12AX7 added: 6 tubes to compare. The comparison holds at most 6 tubes" << 1;
}

// The comparison and the status line are reset between the two paths so that both start from the
// same state. Boxes are counted only for the menu path.
void TestComparison::theStatusLineSaysWhatWasAdded()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, adding);
    QFETCH(QString, status);
    QFETCH(int, boxes);
    apptest::TBoxRecorder recorder;
    Program->frmCompare->SetTubes(before);
    Main->statusBar()->clearMessage();
    // Through the main window's Tubes menu, as the user adds them (the
    // table's tubes are in the filter list's order).
    Select(adding);
    Main->AddToComparison->trigger();
    QCOMPARE(Main->statusBar()->currentMessage(), status);
    QCOMPARE(int(recorder.Boxes.size()), boxes);
    // The search results' "Add to comparison" reports the same way.
    Program->frmCompare->SetTubes(before);
    Main->statusBar()->clearMessage();
    emit Program->frmOrvaParam->AddToComparisonRequested(adding);
    QCOMPARE(Main->statusBar()->currentMessage(), status);
}

QTEST_MAIN(TestComparison)
#include "test_comparison.moc"
