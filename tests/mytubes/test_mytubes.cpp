// SPDX-License-Identifier: GPL-3.0-or-later
// The "My tubes" window on its own (items, filter, measurements, sets, CSV)
// and in the program (Tubes > My tubes, Add to my tubes, the tube view's
// stock line, Only my tubes, a stock file that cannot be opened). Every
// stock file lives in the test's own temporary folder.
#include "tests/app/AppTestSupport.h"
#include "tests/PackFixtures.h"
#include "tests/WidgetLookup.h"

#include "app/Program.h"
#include "app/fRuzeDo.h"
#include "mytubes/fMyTubeItem.h"
#include "mytubes/fMyTubeMeasurement.h"
#include "mytubes/fMyTubes.h"
#include "platform/Files.h"
#include "platform/HelpContext.h"
#include "tubeview/fCompare.h"
#include "tubeview/fTubedata.h"

#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <map>

#include <cmath>
#include <memory>

using widgettest::Child;
using widgettest::Column;

namespace {

// The small pack with two reference points: the 6L6-GT's a tester's, the
// ECC83's a data sheet's.
std::vector<std::uint8_t> StockPack()
{
    // Starts from the shared small fixture source and replaces only its short-data table, so every
    // other type the tests use comes from the fixture unchanged.
    packwriter::TPackSource s = fixtures::SmallSource();
    // The column order here is the order of each row's cells below. An empty cell, like the
    // ECC83's Vg2, leaves that figure out of the reference point.
    s.ShortHeadings = {"Class", "Va", "Vg2", "Vg1", "Ia", "Ra", "S", "Notes"};
    // Only the 6L6-GT row carries "Tester test point" in Notes. The tests expect its reference to
    // be called the tester's and the ECC83's the data sheet's. Types the fixture has but this
    // table lacks, such as 807, end up with no point at all.
    s.ShortData = {{"ECC83", {"A", "250", "", "-2", "1.2", "62500", "1.6", ""}},
                   {"6L6-GT", {"AB1", "250", "250", "-14", "72", "22500", "6", "Tester test point"}}};
    return packwriter::WritePack(s);
}

// Builds an item with only designator, count and maker set; Type is left empty so the stock's own
// lookup decides it.
stock::TItem Item(const QString& designator, int count = 1, const QString& maker = QString())
{
    stock::TItem item;
    item.Designator = designator.toStdString();
    item.Count = count;
    item.Maker = maker.toStdString();
    return item;
}

// The default point (Va 250, Vg2 250, Vg1 -14) is the 6L6-GT's reference point. A measurement
// taken there is compared at the same point unless the caller passes another one.
stock::TMeasurement Measured(std::int64_t item, const QString& tube, double ia, double s,
                             stock::TTestPoint point = {250, 250.0, -14})
{
    stock::TMeasurement m;
    m.ItemId = item;
    m.Tube = tube.toStdString();
    m.Date = "2026-12-16";
    m.Method = "tester";
    m.Point = point;
    m.Ia = ia;
    m.S = s;
    return m;
}

// The texts of a column of a list that is a view over a model.
QStringList Rows(const QAbstractItemView* view, int column)
{
    // Reads through the view's model, not the widget, so it returns the rows as the proxy shows
    // them after sorting and filtering.
    QStringList texts;
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, column).data().toString();
    return texts;
}

QByteArray Bytes(const QString& path)
{
    // A file that cannot be opened gives an empty array. A missing file therefore compares equal
    // to an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // QVERIFY and QCOMPARE inside a helper return only from the helper. A failure marks the test
    // failed, but the caller keeps running.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QPushButton* OkOf(QWidget* dialog, const char* box)
{
    // Looks the button box up by object name, then its standard OK button, so the dialogs are
    // driven as a user would drive them.
    return Child<QDialogButtonBox>(dialog, box)->button(QDialogButtonBox::Ok);
}

} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies the rows that the slot of
// the same name runs once each. init and cleanup run around every case, so no stock, window or
// program outlives its test.
class TestMyTubes : public QObject {
    Q_OBJECT
private slots:
    // Makes a fresh temporary folder and the pack for every case, so each test's stock file starts
    // out missing.
    void init();
    // Tears down in a set order, described on the lines below.
    void cleanup();

    // These cases drive a TfrmMyTubes built directly on a loaded database, without the main
    // program.
    void itemsAddEditDeleteAndUndo();
    void theAddDialogLinksTheTypeAndAMeasurementRefusesABadFigure();
    void filterAsYouType_data();
    void filterAsYouType();
    void measurementsAreComparedWithTheReference_data();
    void measurementsAreComparedWithTheReference();
    void pairsAreProposedStoredAndDeleted();
    void csvExportImportsIntoAnotherStock();
    void csvImportLinksRowsToThePacksTypes();
    void csvImportThatFailsImportsNothing_data();
    void csvImportThatFailsImportsNothing();
    void theLimitIsRemembered_data();
    void theLimitIsRemembered();

    // These cases start the whole program with StockPath pointing into the test's folder.
    void ctrlMAndAddToMyTubes();
    void doubleClickOnTheTypeShowsIt();
    void theTubeViewSaysWhatIsInStock_data();
    void theTubeViewSaysWhatIsInStock();
    void theStockLineFollowsTheWindow();
    void onlyMyTubesLimitsWhatFitsTheSocket();
    void aStockThatCannotBeOpenedLeavesTheProgramWorking_data();
    void aStockThatCannotBeOpenedLeavesTheProgramWorking();

private:
    // The stock file's path inside the current test's temporary folder. Nothing is created until a
    // stock opens it.
    QString StockFile() const { return Dir->filePath(QStringLiteral("stock.sqlite")); }
    // Loads the database once per test and builds a window on it.
    TfrmMyTubes* OpenWindow();
    // Starts the program, which opens its own stock at StockFile().
    void StartProgram();

    // Owns the temporary folder. It is destroyed last, after everything that might still hold
    // files in it.
    std::unique_ptr<QTemporaryDir> Dir;
    std::vector<std::uint8_t> Pack;
    // Only set by OpenWindow or by a test that fills a stock first. TfrmMyTubes keeps a reference
    // to it, so it must outlive every window built on it.
    std::unique_ptr<datapack::TDatabase> Db;
    std::unique_ptr<TfrmMyTubes> Window;
    std::unique_ptr<TRuzeDoProgram> Program;
    TfrmRuzeDo* Main = nullptr;
    // Counter shared by CountStep and ShowMainWindow while the program starts.
    int Activations = 0;
};

void TestMyTubes::init()
{
    // Test mode sends QStandardPaths to separate test locations.
    QStandardPaths::setTestModeEnabled(true); // never the user's settings
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    Pack = StockPack();
}

void TestMyTubes::cleanup()
{
    // The hooks are lambdas capturing the finished test's locals. Left set, a later file dialog
    // would call into dead stack frames.
    ruzedo::SetOpenFileHook(nullptr);
    ruzedo::SetSaveFileHook(nullptr);
    TfrmRuzeDo::ActivationTrace = nullptr;
    // StockPath is static. Cleared, a later program cannot be pointed at this test's folder after
    // it is removed.
    TRuzeDoProgram::StockPath.clear();
    // The window goes before Db because it holds a reference into it. Program goes before Dir so
    // its stock file is closed before the folder is deleted.
    Window.reset();
    Main = nullptr;
    Program.reset();
    Db.reset();
    Dir.reset();
}

TfrmMyTubes* TestMyTubes::OpenWindow()
{
    // Tests that filled a stock before starting have already loaded Db, and the same database is
    // reused.
    if (!Db)
        Db = fixtures::Load(Pack);
    // Replacing Window destroys any earlier window first, so at most one window from this helper
    // is open at a time.
    Window = std::make_unique<TfrmMyTubes>(*Db, StockFile());
    return Window.get();
}

void TestMyTubes::StartProgram()
{
    // Must be set before TRuzeDoProgram is built, since the program takes the stock path when it
    // is made.
    TRuzeDoProgram::StockPath = StockFile();
    // The counter is hooked up before construction so steps taken while the program starts are
    // counted too.
    apptest::CountStep("filtered", Activations);
    Program = std::make_unique<TRuzeDoProgram>(Pack);
    Main = Program->frmRuzeDo.get();
    apptest::ShowMainWindow(Main, Activations);
}

// ---- The window on its own ------------------------------------------------------

void TestMyTubes::itemsAddEditDeleteAndUndo()
{
    apptest::TBoxRecorder boxes;
    TfrmMyTubes* w = OpenWindow();
    QVERIFY(w->Stock());
    // 73 is the help context id the window must carry.
    QCOMPARE(ruzedo::HelpContextOf(w), 73);
    auto* items = Child<QTreeView>(w, "lvwItems");
    auto* undo = Child<QPushButton>(w, "btnUndo");

    // The designator is typed in lower case. The stock links it to the database's ECC83 and keeps
    // the spelling as written.
    const auto ecc = w->AddItem(Item(QStringLiteral("ecc83"), 2, QStringLiteral("Mullard")));
    w->AddItem(Item(QStringLiteral("6V6-G"), 1, QStringLiteral("RCA")));
    w->AddItem(Item(QStringLiteral("6XYZ")));
    // The written name stays; the type is the database's, empty when it has none.
    QCOMPARE(Rows(items, 0), (QStringList{"6V6-G", "6XYZ", "ecc83"}));
    // The list sorts by designator. 6XYZ has no database type, so its type cell is empty.
    QCOMPARE(Rows(items, 1), (QStringList{"6V6-G", "", "ECC83"}));
    // The last item added becomes the current row: 6XYZ, in row 1 of the sorted list.
    QCOMPARE(items->currentIndex().row(), 1); // the one added last
    w->SelectItem(ecc);

    stock::TItem edited = *w->ItemOf(ecc);
    edited.Count = 4;
    edited.Location = "drawer 2";
    w->UpdateItem(edited);
    QCOMPARE(w->Stock()->Item(ecc)->Count, 4);
    // Column 5 of the selected row is the location. The edited row stays selected and shows the
    // new value.
    QCOMPARE(items->selectionModel()->selectedRows(5).first().data().toString(), QStringLiteral("drawer 2"));

    // One measurement is added so the delete below must take it along and report it. Nothing has
    // been deleted yet, so Undo is still off.
    w->AddMeasurement(Measured(ecc, QStringLiteral("1"), 1.1, 1.5, {250, std::nullopt, -2}));
    QVERIFY(!undo->isEnabled());
    // The Delete key on the list deletes the selected item.
    w->show();
    // Key clicks go to the focused widget, which needs an active window. A window that never
    // becomes active fails here instead of silently dropping the key.
    QVERIFY(QTest::qWaitForWindowActive(w, 30000));
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Delete);
    QVERIFY(!w->Stock()->Item(ecc));
    QCOMPARE(Rows(items, 0), (QStringList{"6V6-G", "6XYZ"}));
    QVERIFY(undo->isEnabled());
    // The status line names the designator as written and what went with it.
    QVERIFY2(Child<QLabel>(w, "labStatus")->text().startsWith(QLatin1String("ecc83 deleted with its measurement")),
             qPrintable(Child<QLabel>(w, "labStatus")->text()));

    // Ctrl+Z in the window brings it back whole, under the same id.
    QTest::keyClick(items, Qt::Key_Z, Qt::ControlModifier);
    // Undo restores the item under its old id together with its measurement.
    QVERIFY(w->Stock()->Item(ecc));
    QCOMPARE(w->Stock()->Measurements(ecc).size(), std::size_t(1));
    QCOMPARE(Rows(items, 0), (QStringList{"6V6-G", "6XYZ", "ecc83"}));
    // The restored item is selected again, and Undo turns off because only one delete is kept.
    QCOMPARE(w->SelectedItemId(), ecc);
    QVERIFY(!undo->isEnabled());
    // Only the last delete: a second Ctrl+Z does nothing.
    QTest::keyClick(items, Qt::Key_Z, Qt::ControlModifier);
    // A second Ctrl+Z leaves the three items as they are.
    QCOMPARE(w->Stock()->Items().size(), std::size_t(3));
    // No message box appeared anywhere in the add, edit, delete or undo.
    QVERIFY(boxes.Boxes.empty());
}

void TestMyTubes::theAddDialogLinksTheTypeAndAMeasurementRefusesABadFigure()
{
    apptest::TBoxRecorder boxes;
    TfrmMyTubes* w = OpenWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w, 30000));

    QString typeLine;
    // Runs inside the modal dialog the Add button opens. The type label is read after the
    // designator is typed, so it shows the lookup for "ecc83".
    apptest::TOnModal fill([&](QWidget* modal) {
        QVERIFY(qobject_cast<TfrmMyTubeItem*>(modal));
        Child<QLineEdit>(modal, "edtDesignator")->setText(QStringLiteral("ecc83"));
        typeLine = Child<QLabel>(modal, "labType")->text();
        Child<QSpinBox>(modal, "spnCount")->setValue(3);
        OkOf(modal, "btnsItem")->click();
    });
    Child<QPushButton>(w, "btnAdd")->click();
    QVERIFY(fill.Seen);
    // The dialog tells the user which database type the typed name matched.
    QCOMPARE(typeLine, QStringLiteral("In the database as ECC83."));
    const auto items = w->Stock()->Items();
    QCOMPARE(items.size(), std::size_t(1));
    QCOMPARE(items[0].Designator, std::string("ecc83"));
    // The stored item keeps "ecc83" as its designator and gets ECC83 as its type.
    QCOMPARE(items[0].Type, std::string("ECC83"));
    QCOMPARE(items[0].Count, 3);

    // A figure that is no number is named, and the dialog stays with what
    // was typed; the corrected one is stored at the reference's point.
    bool stayedOpen = false;
    QString va;
    // First tries an Ia with a unit. OK must not close the dialog, and exactly one box must name
    // the field and the text. Then it corrects Ia and gives S with a decimal comma.
    apptest::TOnModal measure([&](QWidget* modal) {
        QVERIFY(qobject_cast<TfrmMyTubeMeasurement*>(modal));
        va = Child<QLineEdit>(modal, "edtVa")->text();
        Child<QLineEdit>(modal, "edtIa")->setText(QStringLiteral("1.1 mA"));
        OkOf(modal, "btnsMeasurement")->click();
        // Read straight after the failed OK, before the corrected values are typed.
        stayedOpen = modal->isVisible();
        Child<QLineEdit>(modal, "edtIa")->setText(QStringLiteral("1.1"));
        Child<QLineEdit>(modal, "edtS")->setText(QStringLiteral("1,5"));
        OkOf(modal, "btnsMeasurement")->click();
    });
    Child<QPushButton>(w, "btnAddMeasurement")->click();
    QVERIFY(measure.Seen);
    QVERIFY(stayedOpen);
    QCOMPARE(boxes.Boxes.size(), std::size_t(1));
    // The message quotes the rejected text as typed, unit included.
    QCOMPARE(boxes.Boxes[0].Text, QStringLiteral("Ia: \"1.1 mA\" is not a number."));
    // The Va field starts out filled from the reference point of the selected item's type.
    QCOMPARE(va, QStringLiteral("250")); // from the ECC83's data sheet point
    const auto measured = w->Stock()->Measurements(items[0].Id);
    QCOMPARE(measured.size(), std::size_t(1));
    QCOMPARE(measured[0].Ia.value_or(0), 1.1);
    // "1,5" was stored as 1.5, so a decimal comma is accepted.
    QCOMPARE(measured[0].S.value_or(0), 1.5);
}

void TestMyTubes::filterAsYouType_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    // Items list sorted by designator. An empty filter hides nothing.
    QTest::newRow("nothing typed: all") << "" << QStringList{"12ax7 wa", "6L6-GT", "ECC83"};
    QTest::newRow("a designator, any case") << "ecc" << QStringList{"ECC83"};
    // The match ignores spaces: "12AX7WA" finds "12ax7 wa".
    QTest::newRow("without the space") << "12AX7WA" << QStringList{"12ax7 wa"};
    // Location is searched as well. "drawer 2" holds only the 6L6-GT, since the ECC83 is in drawer
    // 1.
    QTest::newRow("a place") << "drawer 2" << QStringList{"6L6-GT"};
    QTest::newRow("a maker") << "mullard" << QStringList{"ECC83"};
    QTest::newRow("a condition") << "NOS" << QStringList{"12ax7 wa"};
    QTest::newRow("nothing holds it") << "zzz" << QStringList{};
}

void TestMyTubes::filterAsYouType()
{
    apptest::TBoxRecorder boxes; // a box fails the test instead of waiting for a click
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    TfrmMyTubes* w = OpenWindow();
    stock::TItem ecc = Item(QStringLiteral("ECC83"), 2, QStringLiteral("Mullard"));
    ecc.Location = "drawer 1";
    stock::TItem beam = Item(QStringLiteral("6L6-GT"), 4, QStringLiteral("RCA"));
    beam.Location = "drawer 2";
    stock::TItem wa = Item(QStringLiteral("12ax7 wa"), 1, QStringLiteral("Sylvania"));
    wa.Condition = "NOS";
    for (const auto& item : {ecc, beam, wa})
        w->AddItem(item);
    Child<QLineEdit>(w, "edtFilter")->setText(typed);
    // The filter applies as soon as the text is set, with no extra signal or wait.
    QCOMPARE(Rows(Child<QTreeView>(w, "lvwItems"), 0), listed);
}

void TestMyTubes::measurementsAreComparedWithTheReference_data()
{
    QTest::addColumn<QString>("designator");
    QTest::addColumn<double>("va");
    QTest::addColumn<double>("ia");
    QTest::addColumn<double>("s");
    QTest::addColumn<QString>("reference"); // the line over the list begins so
    QTest::addColumn<QString>("compared");  // the row's comparison begins so
    // 60/72 = 0.833, shown as 83 %, and 5.1/6 = 0.85, shown as 85 %, measured at the tester's own
    // point.
    QTest::newRow("the tester's point")
        << "6L6-GT" << 250.0 << 60.0 << 5.1 << "Compared with the tester's test point of 6L6-GT: Va 250 V, Vg2 250 V"
        << "Ia 60 mA = 83 % of the tester's 72; S 5.1 mA/V = 85 % of the tester's 6";
    // The same figures at Va 300. The row still gives the ratio but adds the point it was measured
    // at.
    QTest::newRow("elsewhere than the tester's point")
        << "6L6-GT" << 300.0 << 60.0 << 5.1 << "Compared with the tester's"
        << "Ia 60 mA = 83 % of the tester's 72 (measured at Va 300 V";
    // 1.2/1.2 gives 100 %, and 1.35/1.6 = 0.844 gives 84 %. For a triode the reference line lists
    // Vg1, not Vg2.
    QTest::newRow("a data sheet's point")
        << "ECC83" << 250.0 << 1.2 << 1.35 << "Compared with the data sheet's test point of ECC83: Va 250 V, Vg1 -2 V"
        << "Ia 1.2 mA = 100 % of the data sheet's 1.2; S 1.35 mA/V = 84 % of the data sheet's 1.6";
    // 807 is a database type with no test point in the pack. The reference line says so and the
    // row has no comparison.
    QTest::newRow("a type without a point") << "807" << 250.0 << 60.0 << 5.0
                                            << "The database has no test point for 807" << "";
    // A designator the database lacks has no reference at all.
    QTest::newRow("not in the database") << "6XYZ" << 250.0 << 60.0 << 5.0 << "6XYZ is not in the database" << "";
}

void TestMyTubes::measurementsAreComparedWithTheReference()
{
    apptest::TBoxRecorder boxes; // a box fails the test instead of waiting for a click
    QFETCH(QString, designator);
    QFETCH(double, va);
    QFETCH(double, ia);
    QFETCH(double, s);
    QFETCH(QString, reference);
    QFETCH(QString, compared);
    TfrmMyTubes* w = OpenWindow();
    const auto id = w->AddItem(Item(designator));
    // Only the 6L6-GT is measured with a screen voltage. Each type gets its own reference grid
    // voltage, so only Va can differ from the reference.
    const bool pentode = designator == QLatin1String("6L6-GT");
    w->AddMeasurement(Measured(id, QString(), ia, s,
                               {va, pentode ? std::optional<double>(250) : std::nullopt, pentode ? -14.0 : -2.0}));
    const QString line = Child<QLabel>(w, "labReference")->text();
    QVERIFY2(line.startsWith(reference), qPrintable(line));
    const auto* list = Child<QTreeWidget>(w, "lvwMeasurements");
    QCOMPARE(list->topLevelItemCount(), 1);
    // Column 8 of a measurement row holds its comparison with the reference.
    const QString row = list->topLevelItem(0)->text(8);
    // An empty expectation requires the cell to be empty, not just to start with nothing.
    QVERIFY2(compared.isEmpty() ? row.isEmpty() : row.startsWith(compared), qPrintable(row));
    QVERIFY(boxes.Boxes.empty());
}

void TestMyTubes::pairsAreProposedStoredAndDeleted()
{
    apptest::TBoxRecorder boxes;
    TfrmMyTubes* w = OpenWindow();
    const auto four = w->AddItem(Item(QStringLiteral("6L6-GT"), 4, QStringLiteral("RCA")));
    const struct {
        const char* Tube;
        double Ia, S;
    } tested[] = {{"1", 70, 6.0}, {"2", 72, 6.2}, {"3", 80, 7.0}, {"4", 70.2, 6.01}};
    for (const auto& t : tested)
        w->AddMeasurement(Measured(four, QString::fromLatin1(t.Tube), t.Ia, t.S));
    // A second item under another spelling of the same type. Its one tube can join sets of the
    // first item's tubes.
    const auto one = w->AddItem(Item(QStringLiteral("6L6GT"), 1, QStringLiteral("GE")));
    w->AddMeasurement(Measured(one, QString(), 90, 8));
    w->SelectItem(four);

    auto* proposals = Child<QTreeWidget>(w, "lvwProposals");
    auto* sets = Child<QTreeWidget>(w, "lvwSets");
    // With no settings loaded the limit starts at 5 %.
    QCOMPARE(Child<QDoubleSpinBox>(w, "spnLimit")->value(), 5.0);
    Child<QPushButton>(w, "btnPropose")->click();
    // Tubes 1 and 4 are the closest pair; 2 is left without a partner
    // within the limit, 3 and the GE are too far from everything.
    QCOMPARE(proposals->topLevelItemCount(), 1);
    QCOMPARE(proposals->topLevelItem(0)->text(0),
             QStringLiteral("6L6-GT (RCA) 1 [Ia 70, S 6]; 6L6-GT (RCA) 4 [Ia 70.2, S 6.01]"));
    // 0.2/70 = 0.29 % is shown as 0.3 %, and 0.01/6 = 0.17 % as 0.2 %. The first column is Ia, the
    // second S.
    QCOMPARE(proposals->topLevelItem(0)->text(1), QStringLiteral("0.3 %"));
    QCOMPARE(proposals->topLevelItem(0)->text(2), QStringLiteral("0.2 %"));

    Child<QPushButton>(w, "btnStoreSet")->click();
    QCOMPARE(Column(sets, 0), QStringList{"6L6-GT pair"});
    QCOMPARE(sets->topLevelItem(0)->text(2), QStringLiteral("0.3 %"));
    // The stock line counts both items, 4 + 1 = 5, and mentions the stored pair.
    QCOMPARE(w->StockLine(QStringLiteral("6L6-GT")), QStringLiteral("In your stock: 5 (one matched pair)"));

    // The stored pair is matched: proposed again, only what is left.
    Child<QPushButton>(w, "btnPropose")->click();
    // Tubes 1 and 4 are in a stored set, so they are not offered again. Tube 2 has no partner
    // within 5 % among what is left.
    QCOMPARE(proposals->topLevelItemCount(), 0);
    QCOMPARE(Child<QLabel>(w, "labStatus")->text(), QStringLiteral("No pair of 6L6-GT within 5 %."));

    // Quads within a wider limit: none while 1 and 4 are a pair; the four
    // closest of the five once the pair is gone.
    Child<QComboBox>(w, "comSetSize")->setCurrentIndex(1);
    Child<QDoubleSpinBox>(w, "spnLimit")->setValue(20);
    Child<QPushButton>(w, "btnPropose")->click();
    // With 1 and 4 held in the pair, only three measurements are free, too few for a quad.
    QCOMPARE(proposals->topLevelItemCount(), 0);

    sets->setCurrentItem(sets->topLevelItem(0));
    Child<QPushButton>(w, "btnDeleteSet")->click();
    QCOMPARE(sets->topLevelItemCount(), 0);
    // Deleting a set leaves its measurements in place.
    QCOMPARE(w->Stock()->Measurements(four).size(), std::size_t(4));
    QCOMPARE(w->StockLine(QStringLiteral("6L6-GT")), QStringLiteral("In your stock: 5"));
    Child<QPushButton>(w, "btnPropose")->click();
    // All five are free again. The four closest are the RCA tubes, and the GE at Ia 90 is left
    // out.
    QCOMPARE(proposals->topLevelItemCount(), 1);
    QVERIFY(!proposals->topLevelItem(0)->text(0).contains(QLatin1String("GE")));
    QCOMPARE(Child<QLabel>(w, "labStatus")->text(), QStringLiteral("1 quad of 6L6-GT within 20 %."));
    QVERIFY(boxes.Boxes.empty());
}

void TestMyTubes::csvExportImportsIntoAnotherStock()
{
    apptest::TBoxRecorder boxes;
    TfrmMyTubes* w = OpenWindow();
    // The maker has a comma and the notes have quotes and a newline. Both must survive CSV quoting
    // on the way out and back.
    stock::TItem ecc = Item(QStringLiteral("ECC83"), 2, QStringLiteral("Mullard, Blackburn"));
    ecc.Notes = "a \"long plate\" pair\nfrom the radio";
    const auto id = w->AddItem(ecc);
    w->AddMeasurement(Measured(id, QStringLiteral("A"), 1.1, 1.45, {250, std::nullopt, -2}));
    const QString items = Dir->filePath(QStringLiteral("items.csv"));
    const QString measurements = Dir->filePath(QStringLiteral("measurements.csv"));
    // Both exports go through the same save hook. The dialog caption tells which file to return.
    ruzedo::SetSaveFileHook([&](const QString& caption, const QString&) {
        return caption.contains(QLatin1String("measurements")) ? measurements : items;
    });
    Child<QAction>(w, "actExportItems")->trigger();
    Child<QAction>(w, "actExportMeasurements")->trigger();
    // The items file begins with an id column.
    QVERIFY(Bytes(items).startsWith("id,"));

    // Another stock takes both files back.
    QTemporaryDir other;
    // A second window on an empty stock in another folder, sharing the same database.
    TfrmMyTubes second(*Db, other.filePath(QStringLiteral("stock.sqlite")));
    QString next = items;
    // Captured by reference, so changing next between the two imports gives each action its own
    // file.
    ruzedo::SetOpenFileHook([&](const QString&) { return next; });
    Child<QAction>(&second, "actImportItems")->trigger();
    next = measurements;
    Child<QAction>(&second, "actImportMeasurements")->trigger();
    QVERIFY2(boxes.Boxes.empty(), boxes.Boxes.empty() ? "" : qPrintable(boxes.Boxes[0].Text));
    const auto back = second.Stock()->Items();
    QCOMPARE(back.size(), std::size_t(1));
    QCOMPARE(back[0].Maker, ecc.Maker);
    QCOMPARE(back[0].Notes, ecc.Notes);
    // The imported item is linked to the database type again in the new stock.
    QCOMPARE(back[0].Type, std::string("ECC83"));
    const auto measured = second.Stock()->Measurements(back[0].Id);
    QCOMPARE(measured.size(), std::size_t(1));
    QCOMPARE(measured[0].S.value_or(0), 1.45);
    // The status line reports how many measurements came in.
    QVERIFY(Child<QLabel>(&second, "labStatus")->text().startsWith(QLatin1String("1 measurements imported")));
}

// Rows without a type of their own get the pack's, as tubepack stock
// import gives it; a type the file names stays, a name the pack lacks has none.
void TestMyTubes::csvImportLinksRowsToThePacksTypes()
{
    apptest::TBoxRecorder boxes;
    TfrmMyTubes* w = OpenWindow();
    const QString file = Dir->filePath(QStringLiteral("to-link.csv"));
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Two rows with an empty type and one with its own. "ecc-83" must still find ECC83; 6Q99 is
    // not in the pack.
    csv.write("designator,type,count\necc-83,,2\n6Q99,,1\nmy 12AX7,12AX7,1\n");
    csv.close();
    ruzedo::SetOpenFileHook([&](const QString&) { return file; });
    Child<QAction>(w, "actImportItems")->trigger();
    QVERIFY2(boxes.Boxes.empty(), boxes.Boxes.empty() ? "" : qPrintable(boxes.Boxes[0].Text));
    std::map<std::string, std::string> types;
    for (const auto& item : w->Stock()->Items())
        types[item.Designator] = item.Type;
    // The type from the file is kept as written, and a name the pack cannot match gets an empty
    // type.
    QCOMPARE(types, (std::map<std::string, std::string>{{"ecc-83", "ECC83"}, {"6Q99", ""}, {"my 12AX7", "12AX7"}}));
}

void TestMyTubes::csvImportThatFailsImportsNothing_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("named"); // what the message names
    QTest::newRow("a negative count") << QByteArray("designator,count\r\nEL34,2\r\nEL84,-1\r\n") << "line 3, count";
    QTest::newRow("a quote left open") << QByteArray("designator,maker\nEL34,\"Mullard\nEL84,RCA\n") << "line 2";
    QTest::newRow("no designator column") << QByteArray("maker,count\nMullard,2\n") << "designator";
    QTest::newRow("an unknown column") << QByteArray("designator,colour\nEL34,red\n") << "colour";
}

void TestMyTubes::csvImportThatFailsImportsNothing()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, named);
    apptest::TBoxRecorder boxes;
    TfrmMyTubes* w = OpenWindow();
    // One item already in stock, to show that a failed import leaves it alone and adds none of the
    // file's rows, not even valid ones such as EL34,2.
    w->AddItem(Item(QStringLiteral("ECC83")));
    const QString path = Dir->filePath(QStringLiteral("in.csv"));
    WriteFile(path, csv);
    ruzedo::SetOpenFileHook([&](const QString&) { return path; });
    Child<QAction>(w, "actImportItems")->trigger();
    QCOMPARE(boxes.Boxes.size(), std::size_t(1));
    // A failed import is shown as a warning naming the file, followed by the reason.
    QCOMPARE(boxes.Boxes[0].Kind, ruzedo::TBoxKind::Warning);
    QVERIFY2(boxes.Boxes[0].Text.startsWith(QStringLiteral("Nothing was imported from %1: ").arg(path)),
             qPrintable(boxes.Boxes[0].Text));
    QVERIFY2(boxes.Boxes[0].Text.contains(named), qPrintable(boxes.Boxes[0].Text));
    QCOMPARE(w->Stock()->Items().size(), std::size_t(1));
    // The list still shows the one item, so a failed import changes neither stock nor view.
    QCOMPARE(Rows(Child<QTreeView>(w, "lvwItems"), 0), QStringList{"ECC83"});
}

void TestMyTubes::theLimitIsRemembered_data()
{
    QTest::addColumn<QVariant>("stored"); // what the settings file holds
    QTest::addColumn<double>("limit");    // what the window shows
    // A stored value within range is used as it is.
    QTest::newRow("a limit set before") << QVariant(7.5) << 7.5;
    QTest::newRow("nothing stored: 5 %") << QVariant() << 5.0;
    QTest::newRow("not a number") << QVariant(QStringLiteral("wide")) << 5.0;
    // 500 is outside the spin box's range, and the window falls back to 5 % instead of clamping.
    QTest::newRow("beyond the range") << QVariant(500.0) << 5.0;
}

void TestMyTubes::theLimitIsRemembered()
{
    QFETCH(QVariant, stored);
    QFETCH(double, limit);
    // An INI file in the test folder, not the user's settings.
    QSettings settings(Dir->filePath(QStringLiteral("ruzedo.conf")), QSettings::IniFormat);
    if (stored.isValid())
        settings.setValue(QStringLiteral("MyTubes/Limit"), stored);
    TfrmMyTubes* w = OpenWindow();
    w->LoadSettings(settings);
    QCOMPARE(Child<QDoubleSpinBox>(w, "spnLimit")->value(), limit);
    // What the window shows is what it keeps.
    Child<QDoubleSpinBox>(w, "spnLimit")->setValue(limit + 1);
    w->SaveSettings(settings);
    QCOMPARE(settings.value(QStringLiteral("MyTubes/Limit")).toDouble(), limit + 1);
}

// ---- In the program -----------------------------------------------------------------

void TestMyTubes::ctrlMAndAddToMyTubes()
{
    apptest::TBoxRecorder boxes;
    StartProgram();
    // StartProgram's checks only return from StartProgram. Stop here if it failed, so the test
    // does not go on with a null Main.
    if (QTest::currentTestFailed())
        return;
    // Below the comparison, after a separator, with its own key.
    const auto tubes = Main->Tubes1->actions();
    const qsizetype at = tubes.indexOf(Main->MyTubes);
    // My tubes is not the first action in the Tubes menu, and a separator comes just before it.
    QVERIFY(at >= 1);
    QVERIFY(tubes[at - 1]->isSeparator());
    QCOMPARE(Main->MyTubes->text(), QStringLiteral("&My tubes"));
    QCOMPARE(Main->MyTubes->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    // No other action in the main window may share Ctrl+M.
    for (QAction* other : Main->findChildren<QAction*>())
        if (other != Main->MyTubes)
            QVERIFY2(other->shortcut() != Main->MyTubes->shortcut(), qPrintable(other->objectName()));
    QTest::keyClick(Main, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(Program->frmMyTubes->isVisible());
    Program->frmMyTubes->hide();

    // The filter list's menu: the tube under the mouse.
    auto* list = Child<QListWidget>(Main->TubeFrame, "lbFilter");
    // An empty prefix lists every type, so ECC83 has a row to right-click.
    Main->TubeFrame->FilterByPrefix(QString());
    const auto found = list->findItems(QStringLiteral("ECC83"), Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    auto* menu = Child<QMenu>(Main->TubeFrame, "popFilter");
    auto* add = Child<QAction>(Main->TubeFrame, "AddToMyTubes1");
    // The filter list's menu has Add to my tubes as its second entry.
    QCOMPARE(menu->actions().at(1), add);
    QString filled;
    apptest::TOnModal accept([&](QWidget* modal) {
        filled = Child<QLineEdit>(modal, "edtDesignator")->text();
        OkOf(modal, "btnsItem")->click();
    });
    // Queued before the menu is requested, so it runs from the event loop once the menu is
    // showing. It closes the menu and triggers the action as a click would.
    QTimer::singleShot(0, menu, [menu, add] {
        menu->close();
        add->trigger();
    });
    emit list->customContextMenuRequested(list->visualItemRect(found.first()).center());
    // The dialog opens after the queued call, so the test waits for it, with a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(accept.Seen, 20000);
    // The dialog's designator field is filled with the tube under the mouse.
    QCOMPARE(filled, QStringLiteral("ECC83"));
    // Adding from the tube view also shows the My tubes window.
    QVERIFY(Program->frmMyTubes->isVisible());

    // The comparison's heading menu asks the same; a cancel adds nothing.
    apptest::TOnModal cancel([&](QWidget* modal) { filled = Child<QLineEdit>(modal, "edtDesignator")->text(); });
    emit Program->frmCompare->AddToMyTubesRequested(QStringLiteral("807"));
    QVERIFY(cancel.Seen);
    QCOMPARE(filled, QStringLiteral("807"));
    const auto items = Program->frmMyTubes->Stock()->Items();
    // Only the ECC83 from the filter list was added; the cancelled 807 was not.
    QCOMPARE(items.size(), std::size_t(1));
    QCOMPARE(items[0].Designator, std::string("ECC83"));
    QVERIFY(boxes.Boxes.empty());
}

void TestMyTubes::doubleClickOnTheTypeShowsIt()
{
    apptest::TBoxRecorder boxes;
    StartProgram();
    if (QTest::currentTestFailed())
        return;
    TfrmMyTubes* w = Program->frmMyTubes.get();
    w->AddItem(Item(QStringLiteral("6l6gt")));
    auto* items = Child<QTreeView>(w, "lvwItems");
    QCOMPARE(Rows(items, 1), QStringList{"6L6-GT"});
    // Column 1 is the type column. A double-click there opens that type in the tube view, with the
    // database's spelling.
    emit items->doubleClicked(items->model()->index(0, 1));
    QCOMPARE(Main->TubeFrame->ShownDesignator(), QStringLiteral("6L6-GT"));
    // Elsewhere on the row, a double-click edits the item.
    apptest::TOnModal edit([](QWidget* modal) { QVERIFY(qobject_cast<TfrmMyTubeItem*>(modal)); });
    // Column 0 is the designator. A double-click there opens the item dialog instead.
    emit items->doubleClicked(items->model()->index(0, 0));
    QVERIFY(edit.Seen);
    QVERIFY2(boxes.Boxes.empty(), boxes.Boxes.empty() ? "" : qPrintable(boxes.Boxes[0].Text));
}

void TestMyTubes::theTubeViewSaysWhatIsInStock_data()
{
    QTest::addColumn<QString>("owned"); // the item's designator; empty: none
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("pair");     // two of its measurements stored as a pair
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("line");  // empty: no line
    // No stock file exists before the program starts, and no line is shown.
    QTest::newRow("nothing in stock") << "" << 0 << false << "ECC83" << "";
    QTest::newRow("one tube") << "ecc83" << 1 << false << "ECC83" << "In your stock: 1";
    QTest::newRow("four and a matched pair") << "6L6GT" << 4 << true << "6L6-GT"
                                             << "In your stock: 4 (one matched pair)";
    // A 12AX7 in stock gives no line for the ECC83. The line counts only items whose type is the
    // one shown.
    QTest::newRow("another type in stock") << "12AX7" << 2 << false << "ECC83" << "";
    QTest::newRow("a name not in the database") << "6XYZ" << 2 << false << "ECC83" << "";
}

void TestMyTubes::theTubeViewSaysWhatIsInStock()
{
    apptest::TBoxRecorder boxes; // a box fails the test instead of waiting for a click
    QFETCH(QString, owned);
    QFETCH(int, count);
    QFETCH(bool, pair);
    QFETCH(QString, shown);
    QFETCH(QString, line);
    // The stock is filled through a window that is destroyed before the program starts, so the
    // program opens a file already on disk.
    if (!owned.isEmpty()) {
        // The file as a user's earlier run left it.
        Db = fixtures::Load(Pack);
        TfrmMyTubes before(*Db, StockFile());
        const auto id = before.AddItem(Item(owned, count));
        if (pair) {
            const auto a = before.AddMeasurement(Measured(id, QStringLiteral("1"), 70, 6));
            const auto b = before.AddMeasurement(Measured(id, QStringLiteral("2"), 70.5, 6.02));
            // The pair must be stored for the line to mention a matched pair.
            before.Stock()->AddSet("pair", {a, b});
        }
    }
    StartProgram();
    if (QTest::currentTestFailed())
        return;
    Main->TubeFrame->ShowDesignator(shown);
    QCOMPARE(Main->TubeFrame->StockText(), line);
    auto* label = Child<QLabel>(Main->TubeFrame, "labStock");
    // The label is hidden exactly when there is no text.
    QCOMPARE(label->isHidden(), line.isEmpty());
    // The frame's own controls are all there, the line or not.
    for (const char* name : {"labType", "pnlLed", "pgeData", "lbFilter", "edtFilter"})
        QVERIFY(Main->TubeFrame->findChild<QWidget*>(QLatin1String(name)));
    QVERIFY2(boxes.Boxes.empty(), boxes.Boxes.empty() ? "" : qPrintable(boxes.Boxes[0].Text));
}

void TestMyTubes::theStockLineFollowsTheWindow()
{
    apptest::TBoxRecorder boxes; // a box fails the test instead of waiting for a click
    StartProgram();
    if (QTest::currentTestFailed())
        return;
    Main->TubeFrame->ShowDesignator(QStringLiteral("ECC83"));
    QCOMPARE(Main->TubeFrame->StockText(), QString());
    const auto id = Program->frmMyTubes->AddItem(Item(QStringLiteral("ECC83"), 2));
    // Adding in the window updates the tube view's line right away, with no need to show the tube
    // again.
    QCOMPARE(Main->TubeFrame->StockText(), QStringLiteral("In your stock: 2"));
    Program->frmMyTubes->SelectItem(id);
    Program->frmMyTubes->DeleteSelected();
    // Deleting the only ECC83 item removes the line, and undoing the delete brings it back.
    QCOMPARE(Main->TubeFrame->StockText(), QString());
    Program->frmMyTubes->UndoDelete();
    QCOMPARE(Main->TubeFrame->StockText(), QStringLiteral("In your stock: 2"));
    QVERIFY(boxes.Boxes.empty());
}

void TestMyTubes::onlyMyTubesLimitsWhatFitsTheSocket()
{
    apptest::TBoxRecorder boxes; // a box fails the test instead of waiting for a click
    StartProgram();
    if (QTest::currentTestFailed())
        return;
    Program->frmMyTubes->AddItem(Item(QStringLiteral("12AX7")));
    Main->TubeFrame->ShowDesignator(QStringLiteral("ECC83"));
    auto* tabs = Child<QTabWidget>(Main->TubeFrame, "pgeData");
    tabs->setCurrentWidget(Child<QWidget>(Main->TubeFrame, "tabSubs"));
    auto* fits = Child<QTreeWidget>(Main->TubeFrame, "lvwFits");
    auto* only = Child<QCheckBox>(Main->TubeFrame, "chkOnlyMine");
    auto* heading = Child<QLabel>(Main->TubeFrame, "labFits");
    // The box shows because the stock opened, and it starts unchecked.
    QVERIFY(!only->isHidden());
    QVERIFY(!only->isChecked());
    const QStringList all = Column(fits, 0);
    // The unfiltered list has 12AX7 and the pack's lower-case ecc83b among at least three types
    // that fit.
    QVERIFY2(all.size() >= 3 && all.contains(QLatin1String("12AX7")) && all.contains(QLatin1String("ecc83b")),
             qPrintable(all.join(QLatin1Char(','))));
    const QString allHeading = heading->text();

    only->setChecked(true);
    QCOMPARE(Column(fits, 0), QStringList{"12AX7"});
    // With one 12AX7 in stock, the heading counts 1 of your tubes out of the full list's size.
    QCOMPARE(heading->text(), QStringLiteral("Fits the same socket: 1 of your tubes (of %1)").arg(all.size()));
    // What the window adds shows at once; the list keeps its order.
    Program->frmMyTubes->AddItem(Item(QStringLiteral("ECC83B")));
    QStringList mine;
    for (const QString& t : all)
        if (t == QLatin1String("12AX7") || t == QLatin1String("ecc83b"))
            mine << t;
    // The filtered list keeps the full list's order, not the order items were added.
    QCOMPARE(Column(fits, 0), mine);
    // Another tube shown keeps the choice.
    Main->TubeFrame->ShowDesignator(QStringLiteral("6L6-GT"));
    // The check stays on for another tube. With nothing owned that fits the 6L6-GT, the heading
    // says none and the list is empty.
    QVERIFY2(heading->text().startsWith(QLatin1String("Fits the same socket: none of your tubes (of ")),
             qPrintable(heading->text()));
    QCOMPARE(fits->topLevelItemCount(), 0);
    Main->TubeFrame->ShowDesignator(QStringLiteral("ECC83"));
    only->setChecked(false);
    // Unchecked again, the list and heading match what they were before filtering.
    QCOMPARE(Column(fits, 0), all);
    QCOMPARE(heading->text(), allHeading);
    QVERIFY(boxes.Boxes.empty());
}

void TestMyTubes::aStockThatCannotBeOpenedLeavesTheProgramWorking_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("why"); // in the stock's own words
    QTest::newRow("not a database") << 0 << "not an SQLite file";
    QTest::newRow("a damaged database") << 1 << "damaged";
    QTest::newRow("a newer schema") << 2 << "newer";
    QTest::newRow("a folder that cannot be made") << 3 << "cannot be made";
}

void TestMyTubes::aStockThatCannotBeOpenedLeavesTheProgramWorking()
{
    QFETCH(int, kind);
    QFETCH(QString, why);
    QString path = StockFile();
    if (kind == 0) {
        // A CSV text under the stock's name, so the file is not SQLite.
        WriteFile(path, "designator,count\nEL34,2\n");
    } else if (kind == 1) {
        // The SQLite header string with its terminating zero, followed by filler bytes, so the
        // header looks valid and the rest does not.
        QByteArray bytes("SQLite format 3");
        bytes.append('\0');
        bytes.append(QByteArray(4096, '\x5a'));
        WriteFile(path, bytes);
    } else if (kind == 2) {
        // A stock file as a later program would leave it.
        stock::TStock::Open(path.toStdString())->AddItem(Item(QStringLiteral("EL34")));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 999;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        // A plain file stands where the stock's folder should be, so the folder cannot be made.
        WriteFile(Dir->filePath(QStringLiteral("afile")), "not a folder");
        path = Dir->filePath(QStringLiteral("afile/stock.sqlite"));
    }
    // For the folder case the plain file is read, since the stock path itself cannot exist. The
    // bytes are kept to show that nothing was written.
    const QByteArray before = Bytes(kind == 3 ? Dir->filePath(QStringLiteral("afile")) : path);

    apptest::TBoxRecorder boxes;
    // Same start-up as StartProgram, but on the broken path chosen above.
    TRuzeDoProgram::StockPath = path;
    apptest::CountStep("filtered", Activations);
    Program = std::make_unique<TRuzeDoProgram>(Pack);
    Main = Program->frmRuzeDo.get();
    apptest::ShowMainWindow(Main, Activations);
    if (QTest::currentTestFailed())
        return;
    // A stock that fails to open shows no box at start-up.
    QVERIFY(boxes.Boxes.empty()); // the program starts as always

    TfrmMyTubes* w = Program->frmMyTubes.get();
    // Stock() is null when the open failed, and OpenError holds the reason.
    QVERIFY(!w->Stock());
    QVERIFY(!w->OpenError().isEmpty());
    const QString line = Child<QLabel>(w, "labStockState")->text();
    // The state line gives the path, the stock's own reason, and what still works.
    QVERIFY2(line.startsWith(QStringLiteral("Cannot open the stock %1: ").arg(path)), qPrintable(line));
    QVERIFY2(line.contains(why), qPrintable(line));
    QVERIFY2(line.endsWith(QLatin1String("Nothing can be added or changed here until the file opens; the rest of the "
                                         "program works without it.")),
             qPrintable(line));
    // Every button that would read or change the stock is disabled.
    for (const char* name : {"btnAdd", "btnEdit", "btnDelete", "btnUndo", "btnImport", "btnExport",
                             "btnAddMeasurement", "btnPropose", "btnStoreSet", "btnDeleteSet"})
        QVERIFY2(!Child<QPushButton>(w, name)->isEnabled(), name);

    // The rest works: Ctrl+M shows why, the tube view has no stock line and
    // no "Only my tubes", Add to my tubes says why.
    QTest::keyClick(Main, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(w->isVisible());
    Main->TubeFrame->ShowDesignator(QStringLiteral("ECC83"));
    // With no stock, the tube view shows no line and hides "Only my tubes".
    QCOMPARE(Main->TubeFrame->StockText(), QString());
    QVERIFY(Child<QCheckBox>(Main->TubeFrame, "chkOnlyMine")->isHidden());
    emit Main->TubeFrame->AddToMyTubesRequested(QStringLiteral("ECC83"));
    // Asking to add from the tube view gives exactly one box, naming the tube and repeating why
    // the stock is closed.
    QCOMPARE(boxes.Boxes.size(), std::size_t(1));
    QVERIFY2(boxes.Boxes[0].Text.startsWith(QStringLiteral("ECC83 cannot be added to your tubes. Cannot open the stock %1")
                                                .arg(path)),
             qPrintable(boxes.Boxes[0].Text));

    Program.reset();
    // Checked after the program is destroyed, so anything written at shutdown would also show up
    // here.
    QCOMPARE(Bytes(kind == 3 ? Dir->filePath(QStringLiteral("afile")) : path), before); // never overwritten
}

QTEST_MAIN(TestMyTubes)
#include "test_mytubes.moc"
