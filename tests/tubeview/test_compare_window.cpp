// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison window and lists copied as text, offscreen: the table of
// a comparison (headings, rows, marked cells), the heading click that asks
// for a tube, the limits of the list and what it remembers; the
// tab-separated text of a list, Ctrl+C and "Copy all" in the frame.
#include "ViewFixtures.h"

#include "tests/WidgetLookup.h"

#include "platform/HelpContext.h"
#include "platform/ListCopy.h"
#include "platform/Messages.h"
#include "tubeview/fCompare.h"
#include "tubeview/fTubedata.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QScrollBar>
#include <QtTest>

using widgettest::Child;

namespace {

// Walks two levels: top-level items are groups, matched by their column-0 text, and their children
// are figure rows, also matched on column 0. It returns the first match, or nullptr so that a test
// can check that a row is absent.
QTreeWidgetItem* FindRow(QTreeWidget* list, const QString& group, const QString& figure)
{
    for (int g = 0; g < list->topLevelItemCount(); ++g) {
        QTreeWidgetItem* top = list->topLevelItem(g);
        if (top->text(0) != group)
            continue;
        for (int r = 0; r < top->childCount(); ++r)
            if (top->child(r)->text(0) == figure)
                return top->child(r);
    }
    return nullptr;
}

// The shown headings and one row's shown cells, tab-separated.
QString ShownLine(const QTreeWidget* list, const QTreeWidgetItem* item)
{
    // Visits the columns in logical order and skips hidden ones. With a null item it yields the
    // heading line, which is what the expected clipboard text needs.
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c)
        if (!list->isColumnHidden(c))
            cells << (item ? item->text(c) : list->headerItem()->text(c));
    return cells.join(QLatin1Char('\t'));
}

} // namespace

// Qt Test runs the private slots in their declared order: initTestCase once, init before each test
// function, and cleanupTestCase at the end.
class TestCompareWindow : public QObject {
    Q_OBJECT

private:
    // Loaded once and shared by every window and frame the tests build. Each of those is local to
    // its test function, so the database outlives all of them.
    std::unique_ptr<datapack::TDatabase> Db;
    // The text of each message the hook catches, so a test can demand that no message appeared or
    // compare an exact notice.
    QStringList Boxes;

private slots:
    void initTestCase()
    {
        Db = fixtures::Load(packwriter::WritePack(viewfixtures::ViewSource()));
        // The hook captures this, which is why cleanupTestCase clears it before the object goes
        // away.
        ruzedo::SetMessageHook([this](ruzedo::TBoxKind, const QString&, const QString& text) { Boxes << text; });
    }
    void cleanupTestCase() { ruzedo::SetMessageHook(nullptr); }
    // Cleared before every test function, so notices from one test do not carry over into the
    // next.
    void init() { Boxes.clear(); }

    void tableMarksWhatDiffersFromTheFirstTube_data();
    void tableMarksWhatDiffersFromTheFirstTube();
    void groupsInTheirOrderAndUnusedFiguresLeftOut();
    void headingClickAsksForItsTube();
    void listHoldsTwoToSixDistinctTubes();
    void sixTubesAreAllInReach();
    void rememberedListDropsWhatThePackLacks();
    void tsvOfAList_data();
    void tsvOfAList();
    void ctrlCCopiesTheSelectedRowsOfEachFrameList();
    void copyAllInEveryListMenu();
    void selectAllThenCopyTakesEveryGroup();
};

void TestCompareWindow::tableMarksWhatDiffersFromTheFirstTube_data()
{
    QTest::addColumn<QStringList>("tubes");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QStringList>("cells");
    // One character per tube, in the order of the tubes column: ".x" means the first cell is plain
    // and the second is marked.
    QTest::addColumn<QString>("marks"); // per tube: x marked, . not
    QTest::newRow("a different heater") << QStringList{"ECC83", "6L6-GT"} << "Ratings" << "Vh"
                                        << QStringList{"6.3/12.6", "6.3"} << ".x";
    QTest::newRow("the same heater voltage") << QStringList{"6SN7-GT", "6L6-GT"} << "Ratings" << "Vh"
                                             << QStringList{"6.3", "6.3"} << "..";
    QTest::newRow("the first rating row") << QStringList{"6SN7-GT", "6L6-GT"} << "Ratings" << "Ih"
                                          << QStringList{"0.6", "0.9"} << ".x";
    QTest::newRow("a missing basing") << QStringList{"6L6-GT", "EL500"} << "Pinout" << "Basing"
                                      << QStringList{"7AC", ""} << ".x";
    QTest::newRow("missing in the first tube") << QStringList{"12AX7", "ECC83"} << "Ratings" << "VaMax"
                                               << QStringList{"", "300"} << ".x";
    QTest::newRow("Mu") << QStringList{"6SN7-GT", "ECC83"} << "Typical operation" << "Mu"
                        << QStringList{"16.94", "100"} << ".x";
    // The third tube matches the first's B9A but differs from the second; it stays unmarked
    // because cells are measured against the first tube only.
    QTest::newRow("against the first tube only") << QStringList{"ECC83", "6L6-GT", "12AX7"} << "Pinout" << "Base"
                                                 << QStringList{"B9A", "Octal", "B9A"} << ".x.";
}

void TestCompareWindow::tableMarksWhatDiffersFromTheFirstTube()
{
    QFETCH(QStringList, tubes);
    QFETCH(QString, group);
    QFETCH(QString, figure);
    QFETCH(QStringList, cells);
    QFETCH(QString, marks);
    TfrmCompare window(*Db);
    window.SetTubes(tubes);
    auto* list = Child<QTreeWidget>(&window, "lvwCompare");
    // Column 0 holds the figure names and each tube follows at t + 1, so two tubes give three
    // columns.
    QCOMPARE(list->columnCount(), tubes.size() + 1);
    for (int t = 0; t < tubes.size(); ++t)
        QCOMPARE(list->headerItem()->text(t + 1), tubes[t]);
    QTreeWidgetItem* row = FindRow(list, group, figure);
    QVERIFY(row);
    for (int t = 0; t < tubes.size(); ++t) {
        QCOMPARE(row->text(t + 1), cells[t]);
        const bool marked = marks[t] == QLatin1Char('x');
        // A marked cell must be both bold and filled with DifferenceColour, and an unmarked cell
        // must be neither.
        QCOMPARE(row->font(t + 1).bold(), marked);
        QCOMPARE(row->background(t + 1).color() == TfrmCompare::DifferenceColour(), marked);
    }
    // Building any of these tables must not raise a message.
    QVERIFY(Boxes.isEmpty());
}

void TestCompareWindow::groupsInTheirOrderAndUnusedFiguresLeftOut()
{
    TfrmCompare window(*Db);
    auto* list = Child<QTreeWidget>(&window, "lvwCompare");
    window.SetTubes({"ECC83", "6L6-GT"});
    QStringList groups;
    for (int g = 0; g < list->topLevelItemCount(); ++g)
        groups << list->topLevelItem(g)->text(0);
    // The groups appear in this fixed order, whatever order the tubes were given in.
    QCOMPARE(groups, (QStringList{"Pinout", "Ratings", "Typical operation"}));
    QVERIFY(FindRow(list, QStringLiteral("Typical operation"), QStringLiteral("Ra")));
    // Neither tube has notes on its operating point: no row for them.
    QVERIFY(!FindRow(list, QStringLiteral("Typical operation"), QStringLiteral("Notes")));

    // Fewer than two tubes: no rows, and the window says how to fill it.
    window.RemoveTube(1);
    // RemoveTube takes an index: removing 1 leaves only ECC83, which empties the table and turns
    // the label into a hint.
    QCOMPARE(window.Tubes(), QStringList{"ECC83"});
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(Child<QLabel>(&window, "labCompare")->text().contains(QLatin1String("two to six")));
}

void TestCompareWindow::headingClickAsksForItsTube()
{
    TfrmCompare window(*Db);
    window.SetTubes({"ECC83", "6L6-GT", "EL500"});
    QSignalSpy asked(&window, &TfrmCompare::ShowDesignatorRequested);
    auto* header = Child<QTreeWidget>(&window, "lvwCompare")->header();
    // Column 0 holds figures, so clicking it must emit nothing. Columns 2, 3 and 1 map to tubes 1,
    // 2 and 0, giving the order checked below.
    for (int column : {2, 0, 3, 1})
        emit header->sectionClicked(column);
    QStringList tubes;
    for (const auto& call : asked)
        tubes << call.at(0).toString();
    QCOMPARE(tubes, (QStringList{"6L6-GT", "EL500", "ECC83"})); // not the "Figure" column
    // The list carries help context 70.
    QCOMPARE(ruzedo::HelpContextFor(Child<QTreeWidget>(&window, "lvwCompare")), 70);
}

// Six tubes at the window's first size: every column is on screen or
// within the horizontal scroll, and each heading is wide enough to read.
void TestCompareWindow::sixTubesAreAllInReach()
{
    TfrmCompare window(*Db);
    // The window is shown and exposed so that widths come from a real layout; processing events
    // after SetTubes lets the new columns be sized before they are measured.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.SetTubes({"ECC83", "6L6-GT", "12AX7", "EL500", "6V6-G", "CV4004 (RAF)"});
    QCoreApplication::processEvents();
    auto* list = Child<QTreeWidget>(&window, "lvwCompare");
    auto* header = list->header();
    QCOMPARE(list->columnCount(), 7);
    // The header's total length must fit within the viewport plus the scroll range, or some
    // columns could never be scrolled into view.
    QVERIFY(header->length() <= list->viewport()->width() + list->horizontalScrollBar()->maximum());
    const QFontMetrics metrics(header->font());
    for (int c = 0; c < list->columnCount(); ++c) {
        QVERIFY(!list->isColumnHidden(c));
        const QString heading = list->headerItem()->text(c);
        // Each column is at least as wide as its heading drawn in the header's font.
        QVERIFY2(list->columnWidth(c) >= metrics.horizontalAdvance(heading), qPrintable(heading));
        // Scrolled to, the column's heading is inside the view.
        list->scrollToItem(list->topLevelItem(0));
        // Scrolls horizontally to the section's start, after which the section's viewport position
        // must fall within the viewport width.
        list->horizontalScrollBar()->setValue(header->sectionPosition(c));
        QVERIFY2(header->sectionViewportPosition(c) >= 0 &&
                     header->sectionViewportPosition(c) < list->viewport()->width(),
                 qPrintable(heading));
    }
    QVERIFY(Boxes.isEmpty());
}

void TestCompareWindow::listHoldsTwoToSixDistinctTubes()
{
    TfrmCompare window(*Db);
    // Records each list TubesChanged reports; only the last one is checked, after ClearTubes.
    QSignalSpy changed(&window, &TfrmCompare::TubesChanged);
    window.AddTubes({"ECC83", "6L6-GT"});
    // ECC83 is already in the list, so it is skipped without a notice and only 12AX7 is appended.
    window.AddTubes({"ECC83", "12AX7"});
    QCOMPARE(window.Tubes(), (QStringList{"ECC83", "6L6-GT", "12AX7"}));
    QVERIFY(Boxes.isEmpty());

    // Three places remain, so the first three names are added in order and only 0A2 is refused,
    // with a notice that names it.
    window.AddTubes({"EL500", "6V6-G", "807", "0A2"});
    QCOMPARE(window.Tubes(), (QStringList{"ECC83", "6L6-GT", "12AX7", "EL500", "6V6-G", "807"}));
    QCOMPARE(Boxes, QStringList{"A comparison holds at most six tubes; not added: 0A2"});

    // Seven selected at once: a notice, and the list stays as it was.
    Boxes.clear();
    // Seven at once are refused as a whole: the earlier six stay, in their order.
    window.SetTubes({"ECC83", "12AX7", "6L6-GT", "EL500", "6V6-G", "0A2", "807"});
    QCOMPARE(window.Tubes().size(), 6);
    QCOMPARE(window.Tubes().first(), QStringLiteral("ECC83"));
    QCOMPARE(Boxes, QStringList{"A comparison holds two to six tubes; 7 are selected."});

    window.ClearTubes();
    QVERIFY(window.Tubes().isEmpty());
    // With an empty list the Clear button is disabled, and the last change reports an empty list.
    QVERIFY(!Child<QPushButton>(&window, "btnClear")->isEnabled());
    QCOMPARE(changed.last().at(0).toStringList(), QStringList());
}

void TestCompareWindow::rememberedListDropsWhatThePackLacks()
{
    // The settings file lives in a temporary directory, so nothing outlives the test; the INI
    // format makes the values plain to write by hand below.
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("test.conf")), QSettings::IniFormat);
    {
        // The first window is destroyed before the second is built, so the second window's list
        // can only come from the settings.
        TfrmCompare window(*Db);
        window.SetTubes({"EL500", "ECC83", "807"});
        window.SaveSettings(settings);
    }
    TfrmCompare again(*Db);
    again.LoadSettings(settings);
    QCOMPARE(again.Tubes(), (QStringList{"EL500", "ECC83", "807"}));

    // A pack without some of them, a name twice, more than six: dropped.
    settings.setValue(QStringLiteral("Compare/Tubes"),
                      QStringList{"GONE", "ECC83", "ECC83", "12AX7", "6L6-GT", "EL500", "6V6-G", "807", "0A2"});
    again.LoadSettings(settings);
    // GONE is dropped and the second ECC83 is skipped, which leaves seven known names; the first
    // six are kept and 0A2 goes.
    QCOMPARE(again.Tubes(), (QStringList{"ECC83", "12AX7", "6L6-GT", "EL500", "6V6-G", "807"}));
    // A value that is not a list loads as an empty list, without a message.
    settings.setValue(QStringLiteral("Compare/Tubes"), 42);
    again.LoadSettings(settings);
    QVERIFY(again.Tubes().isEmpty());
    QVERIFY(Boxes.isEmpty());
}

void TestCompareWindow::tsvOfAList_data()
{
    // A small command: "select i j ..." selects rows, "hide c" hides a column, and "move from to"
    // moves a header section.
    QTest::addColumn<QString>("change"); // what is done to the list first
    QTest::addColumn<bool>("selectedOnly");
    QTest::addColumn<QString>("text");
    QTest::newRow("all rows, heading first, tabs and breaks in cells as spaces")
        << "" << false << "Tube\tVa\tNotes\nECC83\t250\tsee note a\nEL500\t\t\n6L6\t350\ttwo lines\n";
    QTest::newRow("the selected rows in the list's order")
        << "select 2 0" << true << "Tube\tVa\tNotes\nECC83\t250\tsee note a\n6L6\t350\ttwo lines\n";
    QTest::newRow("nothing selected: the heading alone") << "" << true << "Tube\tVa\tNotes\n";
    QTest::newRow("a hidden column is left out") << "hide 1" << false << "Tube\tNotes\nECC83\tsee note a\nEL500\t\n6L6\ttwo lines\n";
    // Moving section 2 to position 0 puts Notes first on screen, and the text follows that shown
    // order for the heading and for every row.
    QTest::newRow("moved columns in their shown order")
        << "move 2 0" << false << "Notes\tTube\tVa\nsee note a\tECC83\t250\n\tEL500\t\ntwo lines\t6L6\t350\n";
}

void TestCompareWindow::tsvOfAList()
{
    QFETCH(QString, change);
    QFETCH(bool, selectedOnly);
    QFETCH(QString, text);
    QTreeWidget list;
    // Extended selection lets several rows be selected at once, as the "select 2 0" case needs.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setHeaderLabels({"Tube", "Va", "Notes"});
    list.addTopLevelItems({new QTreeWidgetItem(QStringList{"ECC83", "250", "see\tnote a"}),
                           new QTreeWidgetItem(QStringList{"EL500", "", ""}),
                           new QTreeWidgetItem(QStringList{"6L6", "350", "two\nlines"})});
    // value(0) returns an empty string when there are no words, so an empty change matches no
    // branch and leaves the list alone.
    const QStringList words = change.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.value(0) == QLatin1String("select"))
        for (int i = 1; i < words.size(); ++i)
            list.topLevelItem(words[i].toInt())->setSelected(true);
    else if (words.value(0) == QLatin1String("hide"))
        list.setColumnHidden(words[1].toInt(), true);
    else if (words.value(0) == QLatin1String("move"))
        list.header()->moveSection(words[1].toInt(), words[2].toInt());
    QCOMPARE(ruzedo::ListAsTsv(&list, selectedOnly), text);
}

void TestCompareWindow::ctrlCCopiesTheSelectedRowsOfEachFrameList()
{
    TframeTubedata frame(*Db);
    // The frame gets its list columns and then shows 6SN7-GT, so that the lists below have rows to
    // copy.
    frame.AddListColumns();
    frame.show();
    frame.ShowDesignator(QStringLiteral("6SN7-GT"));
    for (const char* name : {"lvwRatings", "lvwShort"}) {
        auto* list = Child<QTreeWidget>(&frame, name);
        // At least two rows, so that row 1 exists to be selected.
        QVERIFY2(list->topLevelItemCount() >= 2, name);
        // Seeding the clipboard makes it possible to tell that Ctrl+C with nothing selected left
        // it untouched.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        list->clearSelection();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before")); // nothing selected
        list->topLevelItem(1)->setSelected(true);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        // With row 1 selected, the copy is the heading line plus that row, each ending in a
        // newline, in the columns as ShownLine lists them.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 ShownLine(list, nullptr) + QLatin1Char('\n') + ShownLine(list, list->topLevelItem(1)) +
                     QLatin1Char('\n'));
    }
}

void TestCompareWindow::copyAllInEveryListMenu()
{
    TframeTubedata frame(*Db);
    frame.AddListColumns();
    frame.ShowDesignator(QStringLiteral("6L6-GT"));
    TfrmCompare window(*Db);
    window.SetTubes({"ECC83", "6L6-GT"});

    struct TList {
        QWidget* Owner;
        const char* List;
        const char* Menu;
        QStringList Items;
    };
    // Each entry names a list, its context menu and the items the menu must begin with; the data
    // sheet menu starts with its own item, so there "Copy all" is second.
    const TList lists[] = {{&frame, "lvwSubs", "lvwSubsPopup", {"Copy all"}},
                           {&frame, "lvwRatings", "lvwRatingsPopup", {"Copy all"}},
                           {&frame, "lvwShort", "lvwShortPopup", {"Copy all"}},
                           // The data sheet menu keeps its own item first.
                           {&frame, "lvwSheets", "popSheets", {"&Open data sheet", "Copy all"}},
                           {&window, "lvwCompare", "lvwComparePopup", {"Copy all"}}};
    for (const auto& l : lists) {
        auto* list = Child<QTreeWidget>(l.Owner, l.List);
        auto* menu = Child<QMenu>(l.Owner, l.Menu);
        QStringList items;
        for (QAction* a : menu->actions())
            items << a->text();
        QCOMPARE(items.mid(0, l.Items.size()), l.Items);
        QGuiApplication::clipboard()->clear();
        // Triggers the last expected item, which is "Copy all" in every case.
        menu->actions()[l.Items.size() - 1]->trigger();
        const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), ShownLine(list, nullptr));
        if (qstrcmp(l.List, "lvwCompare") != 0) {
            // Text that ends in a newline splits into one more, empty piece, so the count is the
            // heading, one per row, and that last piece.
            QCOMPARE(lines.size(), list->topLevelItemCount() + 2); // heading, rows, the last line's end
            QCOMPARE(lines[1], ShownLine(list, list->topLevelItem(0)));
        } else {
            // A group's line carries its name and an empty cell for each of the two tubes; its
            // figures follow on the next lines.
            QCOMPARE(lines[1], QStringLiteral("Pinout\t\t")); // a group's line, then its figures
            QVERIFY(lines[2].startsWith(QLatin1String("Basing\t")));
        }
    }
}

// QTEST_MAIN supplies main, and the moc include provides the Q_OBJECT code for a class declared in
// this file.
QTEST_MAIN(TestCompareWindow)
#include "test_compare_window.moc"

// Ctrl+A, then Ctrl+C: the whole table, each group's heading line and rows.
void TestCompareWindow::selectAllThenCopyTakesEveryGroup()
{
    // Ctrl+A followed by Ctrl+C must give exactly what copying the whole list gives.
    TfrmCompare window(*Db);
    window.SetTubes({"ECC83", "6L6-GT"});
    window.show();
    auto* list = Child<QTreeWidget>(&window, "lvwCompare");
    list->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), ruzedo::ListAsTsv(list, false));
    const QString copied = QGuiApplication::clipboard()->text();
    // Each group's name must start a line, so every group is copied and not only the first.
    for (const char* line : {"Pinout", "Ratings", "Typical operation"})
        QVERIFY2(copied.contains(QLatin1Char('\n') + QLatin1String(line)), line);
    // A figure of the last group is there too, so the copy includes the children and not just the
    // group lines.
    QVERIFY(copied.contains(QLatin1String("\nMu\t")));
}
