// SPDX-License-Identifier: GPL-3.0-or-later
// The tube data frame, offscreen, on small packs.
#include "ViewFixtures.h"

#include "platform/Messages.h"
#include "platform/Shell.h"
#include "datapack/PackError.h"
#include "tubeview/fTubedata.h"
#include "tests/WidgetLookup.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <optional>

namespace {

using TBoxes = QList<QPair<ruzedo::TBoxKind, QString>>;
using widgettest::Column;

// Builds a pack from source with WritePack and loads it through fixtures::Load into a database the
// caller owns. The default is the shared view source; tests that need a changed pack pass their
// own.
std::unique_ptr<datapack::TDatabase> LoadView(const packwriter::TPackSource& source = viewfixtures::ViewSource())
{
    return fixtures::Load(packwriter::WritePack(source));
}

// The text of every row in list order, so a whole list can be compared at once.
QStringList Items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// One flag per column, true where the column is hidden.
QList<bool> Hidden(const QTreeWidget* list)
{
    QList<bool> hidden;
    for (int c = 0; c < list->columnCount(); ++c)
        hidden << list->isColumnHidden(c);
    return hidden;
}

// Runs f and returns the what() text of the std::exception it throws, or "(no error)" when it
// returns normally, so the message can go straight into QCOMPARE. Exceptions of other types pass
// through.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no error)");
}

// The lamps above the tabs, in tab order.
QList<QLabel*> Leds(const QObject* frame)
{
    // The order must match the tab order, since loops compare Leds()[i] with tab i and with
    // TLed(i).
    QList<QLabel*> leds;
    for (const char* name : {"imgLedPinout", "imgLedSubs", "imgLedRatings", "imgLedShort", "imgLedSheets"})
        leds << widgettest::Child<QLabel>(frame, name);
    return leds;
}

// Expected width of a column sized to its texts: the widest horizontal advance in the list's font
// plus 14. Callers include the caption among the texts when it counts, as with "Vh".
int Fit(const QTreeWidget* list, const QStringList& texts)
{
    int width = 0;
    for (const auto& t : texts)
        width = std::max(width, list->fontMetrics().horizontalAdvance(t) + 14);
    return width;
}

} // namespace

// initTestCase loads one database for all slots and installs hooks that append to Boxes and
// Opened. init resets those fields and builds a fresh frame for each test, and cleanup destroys
// it.
class TestFrame : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<datapack::TDatabase> Db;
    std::unique_ptr<TframeTubedata> Frame;
    // Each message the frame shows, as kind and text, in order.
    TBoxes Boxes;
    // Addresses handed to the URL hook. UrlAccepted is the hook's answer, so false stands for a
    // browser that fails to start.
    QStringList Opened;
    bool UrlAccepted = true;
    // The find dialog's answer: empty for a cancel, otherwise the typed text. DialogRuns counts
    // the dialog calls.
    std::optional<QString> Typed;
    int DialogRuns = 0;

    // Builds a frame on db with its list columns added and a lambda as the find dialog. The frame
    // is shown at 900 by 600 so the geometry checks have a laid-out window.
    std::unique_ptr<TframeTubedata> MakeFrame(datapack::TDatabase& db)
    {
        auto frame = std::make_unique<TframeTubedata>(db);
        frame->AddListColumns();
        // The lambda captures this and reads Typed when called, so a test can set Typed after
        // MakeFrame. The frame must not outlive the test object.
        frame->SetFindDialog([this] {
            ++DialogRuns;
            return Typed;
        });
        frame->resize(900, 600);
        frame->show();
        return frame;
    }

private slots:
    void initTestCase()
    {
        // This database serves every slot. A test that alters a pack, as SetPictureWidth does,
        // loads its own.
        Db = LoadView();
        // The caption argument is ignored; only kind and text are recorded.
        ruzedo::SetMessageHook([this](ruzedo::TBoxKind kind, const QString&, const QString& text) { Boxes.append({kind, text}); });
        ruzedo::SetUrlHook([this](const QString& address) {
            Opened << address;
            return UrlAccepted;
        });
    }

    // Resets every hook-written field so one test's messages, addresses or dialog answers don't
    // leak into the next. Then it replaces the old frame.
    void init()
    {
        Boxes.clear();
        Opened.clear();
        UrlAccepted = true;
        Typed.reset();
        DialogRuns = 0;
        Frame = MakeFrame(*Db);
        // Clicks, key presses and geometry checks need an exposed, laid-out window.
        QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
    }

    void cleanup()
    {
        // The frame is destroyed first. Each test must then leave no override cursor, which
        // catches a busy cursor left set after an exception.
        Frame.reset();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void cleanupTestCase()
    {
        // The hooks capture this, so they are cleared before the test object goes away.
        ruzedo::SetMessageHook(nullptr);
        ruzedo::SetUrlHook(nullptr);
    }

    // Before any ShowDesignator the labels hold ".", the memo holds its placeholder, and LedImage
    // is -1 with an empty pixmap for every lamp.
    void startsWithNothingShown()
    {
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("."));
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labPinout")->text(), QStringLiteral("."));
        QCOMPARE(widgettest::Child<QPlainTextEdit>(Frame.get(), "memPinout")->toPlainText(), QStringLiteral("Pinout details"));
        // TLed values 0 to LedCount-1 follow the tab order, matching Leds().
        for (int led = 0; led < TframeTubedata::LedCount; ++led) {
            QCOMPARE(Frame->LedImage(TframeTubedata::TLed(led)), -1);
            QVERIFY(Leds(Frame.get())[led]->pixmap().isNull());
        }
        QCOMPARE(widgettest::Child<QTabWidget>(Frame.get(), "pgeData")->count(), 5);
        QStringList tabs;
        for (int i = 0; i < widgettest::Child<QTabWidget>(Frame.get(), "pgeData")->count(); ++i)
            tabs << widgettest::Child<QTabWidget>(Frame.get(), "pgeData")->tabText(i);
        QCOMPARE(tabs, (QStringList{"Pinout", "Substitutes", "Ratings", "Short data", "Data sheet links"}));
        QCOMPARE(widgettest::Child<QTabWidget>(Frame.get(), "pgeData")->currentIndex(), 0);
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "pnlLeftTop")->text(), QStringLiteral("Filter"));
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "pnlRightTop")->text(), QStringLiteral("Data"));
    }

    void listColumnsComeFromTheHeadings()
    {
        auto captions = [](const QTreeWidget* list) {
            QStringList c;
            for (int i = 0; i < list->columnCount(); ++i)
                c << list->headerItem()->text(i);
            return c;
        };
        QCOMPARE(captions(widgettest::Child<QTreeWidget>(Frame.get(), "lvwRatings")), (QStringList{"Vh", "Ih", "VaMax", "Notes"}));
        QCOMPARE(captions(widgettest::Child<QTreeWidget>(Frame.get(), "lvwShort")), (QStringList{"Class", "Va", "Ra", "S", "Notes", "Mu"}));
        // Mu starts 1 pixel wide, present but not seen; a tube with Mu values widens it, as after
        // 6SN7-GT below.
        QCOMPARE(widgettest::Child<QTreeWidget>(Frame.get(), "lvwShort")->columnWidth(5), 1);
        QCOMPARE(captions(widgettest::Child<QTreeWidget>(Frame.get(), "lvwSubs")), (QStringList{"Substitute", "Category"}));
        QCOMPARE(captions(widgettest::Child<QTreeWidget>(Frame.get(), "lvwSheets")),
                 (QStringList{"Relation", "Tube", "Site", "Format", "Data sheet URL"}));
    }

    // Each row lists the expected LedImage for the five lamps in tab order: 1 where the tab has
    // data, 0 where it has none.
    void lampsShowWhichTabsHaveData_data()
    {
        QTest::addColumn<QString>("designator");
        QTest::addColumn<QList<int>>("lamps");
        QTest::newRow("everything") << "ECC83" << QList<int>{1, 1, 1, 1, 1};
        QTest::newRow("short data only") << "0A2" << QList<int>{0, 0, 0, 1, 0};
        QTest::newRow("sheets through a substitute") << "CV4004 (RAF)" << QList<int>{1, 1, 0, 0, 1};
        // Not every substitute brings sheets: CV4004 (RAF) gets some through a substitute, but
        // ecc83b's heater substitute adds none.
        QTest::newRow("heater substitute brings no sheets") << "ecc83b" << QList<int>{1, 1, 0, 0, 0};
        // The pinout lamp is off when there is no basing, even though substitutes and sheets
        // exist.
        QTest::newRow("no basing") << "EL500" << QList<int>{0, 1, 0, 0, 1};
    }

    void lampsShowWhichTabsHaveData()
    {
        QFETCH(QString, designator);
        QFETCH(QList<int>, lamps);
        Frame->ShowDesignator(designator);
        QList<int> shown;
        for (int led = 0; led < TframeTubedata::LedCount; ++led)
            shown << Frame->LedImage(TframeTubedata::TLed(led));
        QCOMPARE(shown, lamps);
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), designator);
        // The Has flags of tabs 1 to 4 agree with their lamps.
        QCOMPARE(Frame->HasSubs, lamps[1] == 1);
        QCOMPARE(Frame->HasRatings, lamps[2] == 1);
        QCOMPARE(Frame->HasShort, lamps[3] == 1);
        QCOMPARE(Frame->HasSheets, lamps[4] == 1);
        // After ShowDesignator every lamp has a picture, lit or not, unlike the empty pixmaps at
        // start.
        for (auto* led : Leds(Frame.get()))
            QVERIFY(!led->pixmap().isNull());
    }

    void emptyColumnsAreHiddenAndTheRestFitTheirTexts()
    {
        Frame->ShowDesignator(QStringLiteral("6SN7-GT"));
        auto* r = widgettest::Child<QTreeWidget>(Frame.get(), "lvwRatings");
        // An empty cell shows "". A column empty in every row is hidden (VaMax and Notes here). A
        // shown column fits its caption and its cells.
        QCOMPARE(Column(r, 0), (QStringList{"", "12.6", "6.3"}));
        QCOMPARE(Hidden(r), (QList<bool>{false, false, true, true}));
        // For example, Vh is fit over "Vh", "12.6" and "6.3"; the empty cell adds nothing.
        QCOMPARE(r->columnWidth(0), Fit(r, {"Vh", "12.6", "6.3"}));
        QCOMPARE(r->columnWidth(1), Fit(r, {"Ih", "0.15", "0.3", "0.6"}));

        auto* s = widgettest::Child<QTreeWidget>(Frame.get(), "lvwShort");
        // Mu stays shown although only 2 of 5 rows have a value; only a column empty in every row
        // is hidden.
        QCOMPARE(Column(s, 5), (QStringList{"16.94", "25", "", "", ""}));
        QCOMPARE(Hidden(s), (QList<bool>{false, false, false, false, true, false}));
        QCOMPARE(s->columnWidth(5), Fit(s, {"Mu", "16.94"}));
        // Widths are measured on the cell texts as shown.
        QCOMPARE(s->columnWidth(2), Fit(s, {"Ra", "7,700", "10000"}));

        // A tube without rows hides every column, Mu included.
        Frame->ShowDesignator(QStringLiteral("807"));
        QCOMPARE(r->topLevelItemCount(), 0);
        // With no rows, every column counts as empty, so all are hidden in both lists.
        QCOMPARE(Hidden(r), QList<bool>(4, true));
        QCOMPARE(Hidden(s), QList<bool>(6, true));
    }

    void substitutesAreSortedAndNeverNarrow()
    {
        Frame->ShowDesignator(QStringLiteral("6L6-GT"));
        auto* l = widgettest::Child<QTreeWidget>(Frame.get(), "lvwSubs");
        // Rows are sorted by designator, not by category.
        QCOMPARE(Column(l, 0), (QStringList{"5881", "6V6-G", "EL500", "KT66"}));
        QCOMPARE(Column(l, 1), (QStringList{"Identical or close", "Different ratings or performance", "Different pinout",
                                           "Identical or close"}));
        // Both columns are at least 120 wide. "5881" is narrower, so column 0 stays at 120, while
        // column 1 widens if its longest category needs more.
        QCOMPARE(l->columnWidth(0), 120);
        QCOMPARE(l->columnWidth(1), std::max(120, Fit(l, {"Different ratings or performance"})));
    }

    void dataSheetsComeInThreeBlocks()
    {
        Frame->ShowDesignator(QStringLiteral("6L6-GT"));
        auto* l = widgettest::Child<QTreeWidget>(Frame.get(), "lvwSheets");
        // Three blocks: this tube's own sheets, then those of its substitutes, then those of
        // different-rating tubes, with substitutes in list order. EL500, a different-pinout
        // substitute, adds no rows although it has sheets of its own.
        QCOMPARE(Column(l, 0), (QStringList{"This tube", "This tube", "Substitute", "Substitute", "Substitute",
                                           "Different rating/performance"}));
        QCOMPARE(Column(l, 1), (QStringList{"6L6-GT", "6L6-GT", "5881", "KT66", "KT66", "6V6-G"}));
        QCOMPARE(Column(l, 4).at(3), QStringLiteral("https://one.invalid/kt66-a.pdf"));
        // Column 0 fits its caption and the longest relation. Column 4 is fit over its cell texts
        // alone, without the caption.
        QCOMPARE(l->columnWidth(0), Fit(l, {"Relation", "Different rating/performance"}));
        QCOMPARE(l->columnWidth(4), Fit(l, Column(l, 4)));
    }

    void pinoutTabShowsTheBasing()
    {
        Frame->ShowDesignator(QStringLiteral("ECC83"));
        // labPinout shows the basing name and labDesc its description. memPinout holds one " n =
        // role" line per pin, 9 for this basing.
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labPinout")->text(), QStringLiteral("9A"));
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labDesc")->text(), QStringLiteral("Double triode"));
        const QStringList lines = widgettest::Child<QPlainTextEdit>(Frame.get(), "memPinout")->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines.first(), QStringLiteral(" 1 = Anode (2)"));
        QCOMPARE(lines.last(), QStringLiteral(" 9 = Heater centre tap"));
        // PinoutPicture comes from the base picture and SchematicPicture from the basing diagram,
        // both small bitmaps in the view pack.
        QCOMPARE(Frame->PinoutPicture.size(), QSize(6, 5));
        QCOMPARE(Frame->SchematicPicture.size(), QSize(12, 3));
        QVERIFY(widgettest::Child<QLabel>(Frame.get(), "imgPinout")->isVisible());
        QVERIFY(widgettest::Child<QLabel>(Frame.get(), "imgSchematic")->isVisible());
        QVERIFY(widgettest::Child<QLabel>(Frame.get(), "labMoreBasing")->isVisible());
        // Centred on its panel, by integer division.
        const QWidget* panel = widgettest::Child<QFrame>(Frame.get(), "pnlPinoutRight");
        // For example, a panel 300 by 200 puts the 12 by 3 diagram at (144, 98).
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "imgSchematic")->pos(), QPoint((panel->width() - 12) / 2, (panel->height() - 3) / 2));

        // A base picture and a diagram the store lacks: the old base picture
        // stays, the diagram is empty.
        Frame->ShowDesignator(QStringLiteral("807"));
        // The base picture is kept because DecodeBitmap leaves the image alone when the store has
        // no picture (see decodeBitmapDrawsBlackOnWhite), while the diagram is cleared.
        QCOMPARE(Frame->PinoutPicture.size(), QSize(6, 5));
        QVERIFY(Frame->SchematicPicture.isNull());
        QCOMPARE(widgettest::Child<QPlainTextEdit>(Frame.get(), "memPinout")->toPlainText(), QStringLiteral(" TC1 = Anode"));
        QVERIFY(widgettest::Child<QLabel>(Frame.get(), "imgPinout")->isVisible());

        // No basing: no pictures, no link, no pins; the pictures are kept.
        Frame->ShowDesignator(QStringLiteral("EL500"));
        // Without a basing the label says so, the pictures and link are hidden and the pinout lamp
        // is off. PinoutPicture still keeps its last image.
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labPinout")->text(), QStringLiteral("No basing data available"));
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labDesc")->text(), QString());
        QCOMPARE(widgettest::Child<QPlainTextEdit>(Frame.get(), "memPinout")->toPlainText(), QString());
        QVERIFY(!widgettest::Child<QLabel>(Frame.get(), "imgPinout")->isVisible());
        QVERIFY(!widgettest::Child<QLabel>(Frame.get(), "imgSchematic")->isVisible());
        QVERIFY(!widgettest::Child<QLabel>(Frame.get(), "labMoreBasing")->isVisible());
        QCOMPARE(Frame->LedImage(TframeTubedata::LedPinout), 0);
        QCOMPARE(Frame->PinoutPicture.size(), QSize(6, 5));
    }

    void eachLampStandsAboveItsTab()
    {
        Frame->ShowDesignator(QStringLiteral("ECC83"));
        QTabBar* bar = widgettest::Child<QTabWidget>(Frame.get(), "pgeData")->tabBar();
        for (int i = 0; i < TframeTubedata::LedCount; ++i) {
            const QLabel* led = Leds(Frame.get())[i];
            const int ledCentre = led->mapTo(Frame.get(), led->rect().center()).x();
            const int tabCentre = bar->mapTo(Frame.get(), bar->tabRect(i).center()).x();
            // Lamp and tab centres may differ by 1 pixel, allowing for integer rounding in the
            // layout.
            QVERIFY2(std::abs(ledCentre - tabCentre) <= 1, qPrintable(QString::number(i)));
        }
        // The designator label takes the room right of the last lamp.
        QVERIFY(widgettest::Child<QLabel>(Frame.get(), "labType")->geometry().left() > Leds(Frame.get()).back()->geometry().right());
        // labType's right edge sits 7 pixels inside pnlLed's width.
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->geometry().right(), widgettest::Child<QFrame>(Frame.get(), "pnlLed")->width() - 7);
    }

    void theDiagramStaysCentredWhenTheWindowChanges()
    {
        Frame->ShowDesignator(QStringLiteral("ECC83"));
        Frame->resize(1100, 700);
        // The short wait lets the resize reach the layout before the diagram position is measured.
        QTest::qWait(20);
        const QWidget* panel = widgettest::Child<QFrame>(Frame.get(), "pnlPinoutRight");
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "imgSchematic")->pos(), QPoint((panel->width() - 12) / 2, (panel->height() - 3) / 2));
    }

    void decodeBitmapDrawsBlackOnWhite()
    {
        QImage image;
        // "b9a" finds the stored B9A picture, decoded as a 6 by 5 Format_Mono image with set bits
        // black and the rest white.
        Frame->DecodeBitmap(QStringLiteral("b9a"), image);
        QCOMPARE(image.format(), QImage::Format_Mono);
        QCOMPARE(image.size(), QSize(6, 5));
        // Row 0 is "..##..".
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(2, 0), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(0, 2), qRgb(0, 0, 0));

        QImage kept(3, 3, QImage::Format_RGB32);
        kept.fill(Qt::red);
        // A name with no stored picture leaves the image as it was, size and pixels both.
        Frame->DecodeBitmap(QStringLiteral("Octal"), kept);
        QCOMPARE(kept.size(), QSize(3, 3));
        QCOMPARE(kept.pixel(1, 1), qRgb(255, 0, 0));
    }

    // ---- Errors leave what the steps before them wrote --------------------------

    void anUnknownDesignatorChangesOnlyTheCaption()
    {
        Frame->ShowDesignator(QStringLiteral("ECC83"));
        // The caption is written before the lookup throws, and the busy cursor is restored. Every
        // other part still shows ECC83.
        QCOMPARE(ErrorOf([&] { Frame->ShowDesignator(QStringLiteral("NOPE")); }), QStringLiteral("Unable to find string NOPE"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("NOPE"));
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labPinout")->text(), QStringLiteral("9A"));
        QCOMPARE(Column(widgettest::Child<QTreeWidget>(Frame.get(), "lvwSubs"), 0), (QStringList{"12AX7", "CV4004 (RAF)"}));
        QCOMPARE(widgettest::Child<QTreeWidget>(Frame.get(), "lvwSheets")->topLevelItemCount(), 3);
        QCOMPARE(Frame->LedImage(TframeTubedata::LedShort), 1);
    }

    void aMissingMuColumnStopsInTheShortDataTab_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("message");
        QTest::newRow("Ra") << "Ra" << "Column Ra not found";
        QTest::newRow("S") << "S" << "Column S not found";
    }

    void aMissingMuColumnStopsInTheShortDataTab()
    {
        QFETCH(QString, heading);
        QFETCH(QString, message);
        // Renaming Ra or S to "Other" makes the short-data step throw while filling the Mu column,
        // with the message from the data row.
        auto db = LoadView(viewfixtures::RenamedShortHeading(heading.toStdString(), "Other"));
        auto frame = MakeFrame(*db);
        // 807 has no short-data rows, so the missing heading is never looked up.
        frame->ShowDesignator(QStringLiteral("807")); // no short data: no error
        QCOMPARE(ErrorOf([&] { frame->ShowDesignator(QStringLiteral("ECC83")); }), message);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Pinout, substitutes and ratings are ECC83's...
        QCOMPARE(widgettest::Child<QLabel>(frame.get(), "labPinout")->text(), QStringLiteral("9A"));
        QCOMPARE(Column(widgettest::Child<QTreeWidget>(frame.get(), "lvwSubs"), 0), (QStringList{"12AX7", "CV4004 (RAF)"}));
        QCOMPARE(widgettest::Child<QTreeWidget>(frame.get(), "lvwRatings")->topLevelItemCount(), 2);
        QCOMPARE(frame->LedImage(TframeTubedata::LedRatings), 1);
        // ...the short-data list holds the cells before Mu, nothing hidden...
        QCOMPARE(widgettest::Child<QTreeWidget>(frame.get(), "lvwShort")->topLevelItemCount(), 1);
        // Column 2 holds the Ra value written before the error; Mu in column 5 stays empty.
        QCOMPARE(widgettest::Child<QTreeWidget>(frame.get(), "lvwShort")->topLevelItem(0)->text(2), QStringLiteral("62500"));
        QCOMPARE(widgettest::Child<QTreeWidget>(frame.get(), "lvwShort")->topLevelItem(0)->text(5), QString());
        // Updates are back on, but no column is hidden and the short lamp stays unlit, so the
        // steps after the Mu cells never ran.
        QCOMPARE(Hidden(widgettest::Child<QTreeWidget>(frame.get(), "lvwShort")), QList<bool>(6, false));
        QVERIFY(widgettest::Child<QTreeWidget>(frame.get(), "lvwShort")->updatesEnabled());
        QCOMPARE(frame->LedImage(TframeTubedata::LedShort), 0);
        // ...and the data sheets are still 807's.
        QCOMPARE(Column(widgettest::Child<QTreeWidget>(frame.get(), "lvwSheets"), 1), (QStringList{"807"}));
    }

    void aDamagedPictureStopsInThePinoutTab_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QSize>("basePicture");
        // The base picture is decoded first, the diagram second.
        QTest::newRow("base picture") << "B9A" << QSize();
        QTest::newRow("basing diagram") << "9A" << QSize(6, 5);
    }

    void aDamagedPictureStopsInThePinoutTab()
    {
        QFETCH(QString, damaged);
        QFETCH(QSize, basePicture);
        auto db = LoadView();
        auto frame = MakeFrame(*db);
        // 6L6-GT has no stored pictures, so both images are null before ECC83 is shown.
        frame->ShowDesignator(QStringLiteral("6L6-GT")); // neither of its pictures is stored
        viewfixtures::SetPictureWidth(*db, damaged.toStdString(), 501);
        QCOMPARE(ErrorOf([&] { frame->ShowDesignator(QStringLiteral("ECC83")); }),
                 QStringLiteral("This version of the software is not capable of handling the size of bitmaps in the data pack"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // QSize() is invalid, so the expected size is that of a null image, 0 by 0.
        QCOMPARE(frame->PinoutPicture.size(), basePicture.isValid() ? basePicture : QSize(0, 0));
        QVERIFY(frame->SchematicPicture.isNull());
        // labPinout and the substitutes (4 rows) are still 6L6-GT's, so the basing label is
        // written after the pictures. labType was already set to ECC83.
        QCOMPARE(widgettest::Child<QLabel>(frame.get(), "labPinout")->text(), QStringLiteral("7AC"));
        QCOMPARE(widgettest::Child<QTreeWidget>(frame.get(), "lvwSubs")->topLevelItemCount(), 4);
        QCOMPARE(widgettest::Child<QLabel>(frame.get(), "labType")->text(), QStringLiteral("ECC83"));
    }

    void anErrorInAHandlerIsShownAndTheListStays()
    {
        widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->addItems({QStringLiteral("ECC83"), QStringLiteral("NOPE")});
        widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->setCurrentRow(1);
        // The click handler catches the exception and shows it as an Error box with a full stop
        // added. The list and its selection stay as they were.
        Frame->lbFilterClick();
        QCOMPARE(Boxes.size(), 1);
        QCOMPARE(Boxes[0].first, ruzedo::TBoxKind::Error);
        QCOMPARE(Boxes[0].second, QStringLiteral("Unable to find string NOPE."));
        QCOMPARE(Items(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")), (QStringList{"ECC83", "NOPE"}));
        QCOMPARE(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->currentRow(), 1);
    }

    // ---- The filter list ------------------------------------------------------------

    void filterByPrefixListsAndShowsTheFirst()
    {
        // Lists every designator starting with the prefix and shows the first. With no match the
        // list empties but the display keeps the last tube.
        Frame->FilterByPrefix(QStringLiteral("6SN7"));
        QCOMPARE(Items(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")), (QStringList{"6SN7", "6SN7-GT"}));
        QCOMPARE(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->currentRow(), 0);
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("6SN7"));

        Frame->FilterByPrefix(QStringLiteral("ZZ"));
        QCOMPARE(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->count(), 0);
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("6SN7"));
    }

    void findByDesignator_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("told");
        // Matching ignores case, spaces and dashes, so "--" leaves an empty prefix and lists every
        // tube in case-insensitive order. A cancel or an empty answer leaves the list at 0A2; only
        // the empty answer shows a message.
        const QStringList before{"0A2"};
        QTest::newRow("cancel") << true << "6sn7" << before << false;
        QTest::newRow("empty") << false << "" << before << true;
        QTest::newRow("lower case") << false << "6sn7g" << QStringList{"6SN7-GT"} << false;
        QTest::newRow("space") << false << "6SN7 G" << QStringList{"6SN7-GT"} << false;
        QTest::newRow("dashes") << false << "6-SN-7" << QStringList{"6SN7", "6SN7-GT"} << false;
        QTest::newRow("punctuation only") << false << "--"
                                          << QStringList{"0A2",  "12AX7",        "5881",  "6L6-GT", "6SN7",
                                                         "6SN7-GT", "6V6-G",     "807",   "CV4004 (RAF)", "E88CC",
                                                         "ECC83", "ecc83b",      "EL500", "KT66"}
                                          << false;
    }

    void findByDesignator()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        QFETCH(bool, told);
        Frame->FilterByPrefix(QStringLiteral("0"));
        // For a cancel, Typed stays empty and the dialog lambda reports no answer.
        if (!cancel)
            Typed = typed;
        // The "Filter" header runs the find command.
        QTest::mouseClick(widgettest::Child<QLabel>(Frame.get(), "pnlLeftTop"), Qt::LeftButton);
        // The header click reached the dialog exactly once.
        QCOMPARE(DialogRuns, 1);
        QCOMPARE(Items(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")), listed);
        QCOMPARE(Boxes.size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(Boxes[0].first, ruzedo::TBoxKind::Information);
            QCOMPARE(Boxes[0].second, QStringLiteral("To find by designator, you must type in at least one character"));
        }
        // The display shows the first listed tube, which is the earlier 0A2 where the list didn't
        // change.
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), listed.first());
    }

    void theKeyboardAndTheMouseSelectButCodeDoesNot()
    {
        Frame->FilterByPrefix(QStringLiteral("6"));
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("6L6-GT"));
        widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->setFocus();
        // The prefix "6" lists 6L6-GT, 6SN7, 6SN7-GT and 6V6-G. Down moves to row 1 and shows
        // 6SN7; setCurrentRow(3) from code shows nothing new; a click on row 2 shows 6SN7-GT.
        QTest::keyClick(widgettest::Child<QListWidget>(Frame.get(), "lbFilter"), Qt::Key_Down);
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("6SN7"));
        widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->setCurrentRow(3);
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("6SN7"));
        const QRect second = widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->visualItemRect(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->item(2));
        QTest::mouseClick(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("6SN7-GT"));
        QVERIFY(Boxes.isEmpty());
    }

    void pinoutSearchListsTheSameBasingAndKeepsTheDisplay()
    {
        Frame->FilterByPrefix(QStringLiteral("ECC83"));
        // The labMoreBasing click lists every tube with ECC83's basing, selects no row and keeps
        // ECC83 displayed.
        QTest::mouseClick(widgettest::Child<QLabel>(Frame.get(), "labMoreBasing"), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(Items(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")), (QStringList{"12AX7", "CV4004 (RAF)", "E88CC", "ECC83", "ecc83b"}));
        QCOMPARE(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->currentRow(), -1);
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("ECC83"));
    }

    void aSubstituteClickShowsItAndLeavesTheList()
    {
        Frame->FilterByPrefix(QStringLiteral("6L6"));
        widgettest::Child<QTabWidget>(Frame.get(), "pgeData")->setCurrentIndex(1);
        // The wait lets the tab switch lay out lvwSubs, so visualItemRect gives a clickable spot.
        QTest::qWait(10);
        auto* subs = widgettest::Child<QTreeWidget>(Frame.get(), "lvwSubs");
        QTreeWidgetItem* kt66 = subs->topLevelItem(3);
        QCOMPARE(kt66->text(0), QStringLiteral("KT66"));
        QTest::mouseClick(subs->viewport(), Qt::LeftButton, {}, subs->visualItemRect(kt66).center());
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("KT66"));
        // The substitutes list now holds KT66's substitutes. The filter list and the open tab stay
        // as before the click.
        QCOMPARE(Column(subs, 0), (QStringList{"6L6-GT"}));
        QCOMPARE(Items(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")), (QStringList{"6L6-GT"}));
        QCOMPARE(widgettest::Child<QListWidget>(Frame.get(), "lbFilter")->currentRow(), 0);
        QCOMPARE(widgettest::Child<QTabWidget>(Frame.get(), "pgeData")->currentIndex(), 1);

        // Without a selected row a click does nothing.
        subs->clearSelection();
        // lvwSubsClick acts on the selected row; with none selected it changes nothing.
        Frame->lvwSubsClick();
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("KT66"));
    }

    // ---- Data sheet links ---------------------------------------------------------

    void aDataSheetOpensInTheBrowser()
    {
        Frame->ShowDesignator(QStringLiteral("6L6-GT"));
        widgettest::Child<QTabWidget>(Frame.get(), "pgeData")->setCurrentIndex(4);
        QTest::qWait(10);
        auto* sheets = widgettest::Child<QTreeWidget>(Frame.get(), "lvwSheets");
        QCOMPARE(sheets->toolTip(), QStringLiteral("Right click for menu"));

        // With no current row the open action is disabled and a double click hands over nothing.
        Frame->popSheetsPopup();
        QVERIFY(!widgettest::Child<QAction>(Frame.get(), "Opendatasheet1")->isEnabled());
        Frame->lvwSheetsDblClick();
        QVERIFY(Opened.isEmpty());

        // A double click as the window system delivers it: press, release,
        // then the double click.
        const QPoint at = sheets->visualItemRect(sheets->topLevelItem(2)).center();
        // A single click only selects; the double click hands that row's URL (5881's sheet) to the
        // hook, and the menu action opens it a second time.
        QTest::mouseClick(sheets->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(Opened.isEmpty());
        QTest::mouseDClick(sheets->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(Opened, (QStringList{"https://one.invalid/5881.gif"}));
        Frame->popSheetsPopup();
        QVERIFY(widgettest::Child<QAction>(Frame.get(), "Opendatasheet1")->isEnabled());
        widgettest::Child<QAction>(Frame.get(), "Opendatasheet1")->trigger();
        QCOMPARE(Opened.size(), 2);
        QVERIFY(Boxes.isEmpty());
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labType")->text(), QStringLiteral("6L6-GT"));
    }

    void aRefusedDataSheetGivesTheWarning_data()
    {
        QTest::addColumn<QString>("designator");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("handedOver");
        // The warning comes either when the hook refuses (one address handed over) or when 807's
        // sheet isn't a web address and is never handed over. Either way the list keeps its rows.
        QTest::newRow("the browser fails") << "6L6-GT" << false << 1;
        QTest::newRow("not a web address") << "807" << true << 0;
    }

    void aRefusedDataSheetGivesTheWarning()
    {
        QFETCH(QString, designator);
        QFETCH(bool, accepted);
        QFETCH(int, handedOver);
        UrlAccepted = accepted;
        Frame->ShowDesignator(designator);
        widgettest::Child<QTreeWidget>(Frame.get(), "lvwSheets")->setCurrentItem(widgettest::Child<QTreeWidget>(Frame.get(), "lvwSheets")->topLevelItem(0));
        Frame->lvwSheetsDblClick();
        QCOMPARE(Opened.size(), handedOver);
        QCOMPARE(Boxes.size(), 1);
        QCOMPARE(Boxes[0].first, ruzedo::TBoxKind::Warning);
        QCOMPARE(Boxes[0].second, QStringLiteral("ORVA Personal Edition was not able to start up your web browser.  "
                                                 "Please ensure the web browser is installed correctly."));
        // 807 has 1 sheet row and 6L6-GT has 6.
        QCOMPARE(widgettest::Child<QTreeWidget>(Frame.get(), "lvwSheets")->topLevelItemCount(), designator == QLatin1String("807") ? 1 : 6);
    }
};

QTEST_MAIN(TestFrame)
#include "test_frame.moc"
