// SPDX-License-Identifier: GPL-3.0-or-later
// The find dialog's flows, the database information window's figures and
// the About window's links and packer sentence.
#include "AppTestSupport.h"
#include "tests/WidgetLookup.h"

#include "platform/Settings.h"
#include "app/UiFont.h"
#include "app/VerView.h"
#include "app/fAbout.h"
#include "app/fFind.h"
#include "app/fInfo.h"
#include "app/LinkLabel.h"
#include "platform/HelpContext.h"
#include "platform/Shell.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>

using widgettest::Child;

// Each slot builds its own dialog or window, so no widget carries over from one test to the next;
// only the hooks and locale set inside a test do, and cleanup undoes those.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void findFlows_data();
    void findFlows();
    void findKeepsItsTextSelectedForTheNextFind();
    void findLayout();

    void infoFigures_data();
    void infoFigures();
    void infoWithoutDesignatorsShowsDashes();

    void aboutLinks_data();
    void aboutLinks();
    void upxSentenceTellsTheTruth();
    void aboutNamesTheLicence();
};

void TestDialogs::initTestCase()
{
    // Made once before any test, since findLayout compares the find dialog's font family with this
    // message font.
    ruzedo::CreateMessageFont();
    // The About window's text draws on the version details, so they are read before any About test
    // runs.
    ruzedo::ReadVersionInfo();
}

void TestDialogs::cleanup()
{
    // Clears the address hook aboutLinks installs, so a later test cannot record into the lambda
    // of a finished one.
    ruzedo::SetUrlHook(nullptr);
    // Puts the C locale back after infoFigures, whose German row would otherwise change the date
    // and decimal comma seen by every later test.
    QLocale::setDefault(QLocale::c());
}

void TestDialogs::findFlows_data()
{
    QTest::addColumn<QString>("typed");
    // Negative values are not key codes: -1 clicks Cancel, -2 clicks Find and -3 closes the
    // window, as findFlows picks below.
    QTest::addColumn<int>("key"); // how the dialog is ended
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("result");
    QTest::newRow("Enter finds the typed text") << "el" << int(Qt::Key_Return) << true << "el";
    // Finding with nothing typed still counts as found, with an empty string, so an empty result
    // stays distinct from a cancel, which gives no value at all.
    QTest::newRow("Enter at once gives the empty text") << "" << int(Qt::Key_Return) << true << "";
    QTest::newRow("punctuation only is not empty") << "-" << int(Qt::Key_Return) << true << "-";
    QTest::newRow("spaces are kept as typed") << "6SN7 G" << int(Qt::Key_Enter) << true << "6SN7 G";
    QTest::newRow("Escape cancels whatever was typed") << "el" << int(Qt::Key_Escape) << false << "";
    QTest::newRow("the Cancel button cancels") << "el" << -1 << false << "";
    QTest::newRow("the Find button finds") << "ecc" << -2 << true << "ecc";
    QTest::newRow("the close box cancels") << "el" << -3 << false << "";
}

void TestDialogs::findFlows()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, found);
    QFETCH(QString, result);

    TfrmRuzeDoFind find;
    auto* edtFind = Child<QLineEdit>(&find, "edtFind");
    // The callback receives the modal widget; it checks that this is the find dialog and that
    // focus starts in the field, then types the row's text and ends the dialog the row's way.
    apptest::TOnModal onModal1([&](QWidget* modal) {
        QCOMPARE(modal, &find);
        QVERIFY(edtFind->hasFocus());
        QTest::keyClicks(edtFind, typed);
        if (key == -1)
            QTest::mouseClick(Child<QPushButton>(&find, "btnCancel"), Qt::LeftButton);
        else if (key == -2)
            QTest::mouseClick(Child<QPushButton>(&find, "btnOK"), Qt::LeftButton);
        else if (key == -3)
            find.close();
        else
            QTest::keyClick(edtFind, Qt::Key(key));
    });
    // Execute gives no value when cancelled by any route and the typed text, spaces and all, when
    // found.
    const std::optional<QString> text = find.Execute();
    QCOMPARE(text.has_value(), found);
    if (found)
        QCOMPARE(*text, result);
}

// One dialog run three times: what it keeps between runs is the point of this test.
void TestDialogs::findKeepsItsTextSelectedForTheNextFind()
{
    TfrmRuzeDoFind find;
    auto* edtFind = Child<QLineEdit>(&find, "edtFind");
    apptest::TOnModal onModal2([&](QWidget*) {
        // The first run starts with an empty field.
        QVERIFY(edtFind->text().isEmpty());
        QTest::keyClicks(edtFind, QStringLiteral("6L6"));
        QTest::keyClick(edtFind, Qt::Key_Return);
    });
    QCOMPARE(find.Execute().value_or(QString()), QStringLiteral("6L6"));

    // Shown again: the text is there, selected; Enter repeats it.
    apptest::TOnModal onModal3([&](QWidget*) {
        // On the second run the earlier text comes back wholly selected, so Enter alone repeats
        // the search.
        QCOMPARE(edtFind->selectedText(), QStringLiteral("6L6"));
        QTest::keyClick(edtFind, Qt::Key_Return);
    });
    QCOMPARE(find.Execute().value_or(QString()), QStringLiteral("6L6"));

    // Typing replaces it.
    apptest::TOnModal onModal4([&](QWidget*) {
        // Because the old text is selected, typing replaces it rather than appending: the result
        // is "EL", not "6L6EL".
        QTest::keyClicks(edtFind, QStringLiteral("EL"));
        QTest::keyClick(edtFind, Qt::Key_Return);
    });
    QCOMPARE(find.Execute().value_or(QString()), QStringLiteral("EL"));
}

void TestDialogs::findLayout()
{
    TfrmRuzeDoFind find;
    auto* edtFind = Child<QLineEdit>(&find, "edtFind");
    auto* btnOK = Child<QPushButton>(&find, "btnOK");
    auto* btnCancel = Child<QPushButton>(&find, "btnCancel");
    auto* label1 = Child<QLabel>(&find, "Label1");
    auto* label2 = Child<QLabel>(&find, "Label2");
    QCOMPARE(find.windowTitle(), QStringLiteral("Find..."));
    // The field's help topic number is checked as it stands.
    QCOMPARE(ruzedo::HelpContextFor(edtFind), 31);
    QVERIFY(btnOK->isDefault());
    QCOMPARE(btnOK->text(), QStringLiteral("Find"));
    QCOMPARE(btnCancel->text(), QStringLiteral("Cancel"));
    // Steps through the focus chain, skipping widgets that take no Tab focus, to find where Tab
    // goes next; the three checks below prove the order runs field, Find, Cancel and back round to
    // the field.
    auto nextTabStop = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    QCOMPARE(nextTabStop(edtFind), static_cast<QWidget*>(btnOK));
    QCOMPARE(nextTabStop(btnOK), static_cast<QWidget*>(btnCancel));
    QCOMPARE(nextTabStop(btnCancel), static_cast<QWidget*>(edtFind));
    // No caption runs into the field beside it or under the buttons.
    QVERIFY(label1->geometry().right() < edtFind->x());
    QVERIFY(label2->geometry().bottom() < btnOK->y());
    // A wrapped label whose needed height at its width is no more than its actual height shows all
    // its text without clipping.
    QVERIFY(label2->heightForWidth(label2->width()) <= label2->height());
    QCOMPARE(find.font().pixelSize(), 11);
    QCOMPARE(find.font().family(), ruzedo::MessageFont.family());
}

void TestDialogs::infoFigures_data()
{
    // The locale decides both the day and month names in the creation date and the decimal
    // separator in the shares.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("pinoutShare");
    QTest::addColumn<QString>("shortShare");
    QTest::addColumn<QString>("sheetShare");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                             << "Tuesday 15 May 2012 21:02:33" << "(33.3%)" << "(0.0%)" << "(100.0%)";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "Dienstag 15 Mai 2012 21:02:33"
                            << "(33,3%)" << "(0,0%)" << "(100,0%)";
}

void TestDialogs::infoFigures()
{
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    // The same pack loads for each row, so only the locale differs between them.
    const auto db = fixtures::Load(apptest::InfoPack());
    TfrmRuzeDoInfo info(*db);
    QCOMPARE(info.windowTitle(), QStringLiteral("Database information"));
    // Before the window is shown the count holds a placeholder; the figures are filled in when it
    // shows.
    QCOMPARE(Child<QLabel>(&info, "labDesignators")->text(), QStringLiteral(".   ."));
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    // Showing the window leaves no override cursor behind.
    QVERIFY(!QGuiApplication::overrideCursor());

    // QTEST compares with the row's column of that name.
    QTEST(Child<QLabel>(&info, "labCreated")->text(), "created");
    QCOMPARE(Child<QLabel>(&info, "labDesignators")->text(), QStringLiteral("3"));
    QCOMPARE(Child<QLabel>(&info, "labDesPinout")->text(), QStringLiteral("1"));
    QTEST(Child<QLabel>(&info, "labDesPinoutP")->text(), "pinoutShare");
    QCOMPARE(Child<QLabel>(&info, "labDesSubs")->text(), QStringLiteral("2")); // both sides of the one pair
    QCOMPARE(Child<QLabel>(&info, "labDesRating")->text(), QStringLiteral("1")); // two rows, one tube
    QCOMPARE(Child<QLabel>(&info, "labDesShort")->text(), QStringLiteral("0"));
    QTEST(Child<QLabel>(&info, "labDesShortP")->text(), "shortShare");
    // Counts of tubes differ from counts of rows: a tube with several sheets is counted once here,
    // but every row in labSheets.
    QCOMPARE(Child<QLabel>(&info, "labDesSheets")->text(), QStringLiteral("3")); // four rows, three tubes
    QTEST(Child<QLabel>(&info, "labDesSheetsP")->text(), "sheetShare");
    QCOMPARE(Child<QLabel>(&info, "labPinouts")->text(), QStringLiteral("1"));
    QCOMPARE(Child<QLabel>(&info, "labSubs")->text(), QStringLiteral("2"));
    QCOMPARE(Child<QLabel>(&info, "labRatings")->text(), QStringLiteral("2"));
    QCOMPARE(Child<QLabel>(&info, "labShort")->text(), QStringLiteral("0"));
    QCOMPARE(Child<QLabel>(&info, "labSheets")->text(), QStringLiteral("4"));

    // Every caption ends before its value, every value before its share.
    for (QLabel* value : info.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lab")))) {
        for (QLabel* other : info.findChildren<QLabel*>()) {
            // Only labels on the same row and to the left are compared, which covers the caption
            // and, for a share, its value.
            if (other != value && other->y() == value->y() && other->x() < value->x())
                QVERIFY2(other->geometry().right() < value->x(), qPrintable(other->text() + " / " + value->text()));
        }
        // Every value also ends inside the window's width.
        QVERIFY2(value->geometry().right() < info.width(), qPrintable(value->objectName()));
    }
}

void TestDialogs::infoWithoutDesignatorsShowsDashes()
{
    packwriter::TPackSource empty;
    empty.Created = 41044.5;
    std::vector<std::uint8_t> pack;
    // If the writer refuses a pack with no designators, the test is skipped rather than failed.
    try {
        pack = packwriter::WritePack(empty);
    } catch (const std::exception& e) {
        QSKIP(e.what());
    }
    auto loaded = fixtures::TryLoad(pack);
    // Likewise when such a pack is written but does not load.
    if (loaded.Failed)
        QSKIP("a pack without designators does not load");
    TfrmRuzeDoInfo info(*loaded.Db);
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    QCOMPARE(Child<QLabel>(&info, "labDesignators")->text(), QStringLiteral("0"));
    // With no designators there is nothing to take a share of, so each share shows a dash.
    QCOMPARE(Child<QLabel>(&info, "labDesPinoutP")->text(), QStringLiteral("(-)"));
    QCOMPARE(Child<QLabel>(&info, "labDesSheetsP")->text(), QStringLiteral("(-)"));
}

void TestDialogs::aboutLinks_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("address");
    // The maker's address comes from settings, so the expected value follows whatever settings
    // hold.
    QTest::newRow("maker") << "labKestrixAmps" << ruzedo::settings::Text(ruzedo::settings::MakerUrl);
    QTest::newRow("first packer page") << "Label7" << "https://www.oberhumer.com/opensource/upx/";
    QTest::newRow("second packer page") << "Label9" << "https://upx.github.io/";
}

void TestDialogs::aboutLinks()
{
    QFETCH(QString, label);
    QFETCH(QString, address);
    apptest::TBoxRecorder boxes;
    QStringList opened;
    // Records each address the window asks to open, so the check is on what was asked for.
    ruzedo::SetUrlHook([&](const QString& url) {
        opened << url;
        return false;
    });
    // A blank picture of the size the window takes stands in for the artwork.
    TfrmRuzeDoAbout about(QPixmap(260, 195));
    // The maker's link is on the first tab and both packer links on the third; the right tab must
    // be current for the link to be shown and clicked.
    Child<QTabWidget>(&about, "PageControl1")->setCurrentIndex(label == QLatin1String("labKestrixAmps") ? 0 : 2);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* link = about.findChild<TLinkLabel*>(label);
    QVERIFY(link);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    // One click asks for exactly one address, the expected one.
    QCOMPARE(opened, QStringList{address});
    QVERIFY(boxes.Boxes.empty());
    QVERIFY(!QGuiApplication::overrideCursor());
    // The maker link's tooltip is its address.
    QCOMPARE(Child<TLinkLabel>(&about, "labKestrixAmps")->toolTip(),
             ruzedo::settings::Text(ruzedo::settings::MakerUrl));
}

void TestDialogs::upxSentenceTellsTheTruth()
{
    // The running test program is not packed.
    QVERIFY(!TfrmRuzeDoAbout::IsUpxPacked(QCoreApplication::applicationFilePath()));
    QTemporaryFile packed;
    QVERIFY(packed.open());
    // A file that begins as an ELF image and holds the UPX! marker after its header counts as
    // packed.
    packed.write(QByteArray("\x7f" "ELF") + QByteArray(200, '\0') + QByteArray("UPX!") + QByteArray(100, 'x'));
    packed.close();
    QVERIFY(TfrmRuzeDoAbout::IsUpxPacked(packed.fileName()));
    // A file that cannot be opened counts as not packed rather than raising an error.
    QVERIFY(!TfrmRuzeDoAbout::IsUpxPacked(QStringLiteral("/nonexistent/ruzedo")));

    TfrmRuzeDoAbout about(QPixmap(260, 195));
    auto* memo1 = Child<QLabel>(&about, "Memo1");
    auto* pageControl1 = Child<QTabWidget>(&about, "PageControl1");
    // The window built here shows the unpacked sentence.
    QCOMPARE(memo1->text(), TfrmRuzeDoAbout::UpxSentence(false));
    // The sentence fits its label whole at the label's width.
    QVERIFY(memo1->heightForWidth(memo1->width()) <= memo1->height());
    QVERIFY(TfrmRuzeDoAbout::UpxSentence(false).contains(QLatin1String("not compressed")));
    QCOMPARE(pageControl1->tabText(0), QStringLiteral("About"));
    QCOMPARE(pageControl1->tabText(1), QStringLiteral("Credits"));
    QCOMPARE(pageControl1->tabText(2), QStringLiteral("UPX"));
}

// The licence line: beside the picture on the first tab, whole within the
// tab in the window's font.
void TestDialogs::aboutNamesTheLicence()
{
    TfrmRuzeDoAbout about(QPixmap(260, 195));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* licence = Child<QLabel>(&about, "labLicence");
    // The licence label belongs to the first tab's page.
    QCOMPARE(licence->parentWidget(), Child<QWidget>(&about, "TabSheet1"));
    QVERIFY(licence->isVisible());
    QVERIFY(licence->text().contains(QLatin1String("GNU General Public License, version 3 or later")));
    // It starts at or right of the picture's right edge, so the two do not overlap.
    QVERIFY(licence->x() >= Child<QLabel>(&about, "Image1")->geometry().right());
    // Its whole rectangle lies inside the tab page.
    QVERIFY(licence->parentWidget()->rect().contains(licence->geometry()));
    QVERIFY(licence->heightForWidth(licence->width()) <= licence->height());
}

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
