// SPDX-License-Identifier: GPL-3.0-or-later
// The tube data frame's filter as you type, what the name says and the web
// search for data sheets, offscreen on the view's small pack.
#include "ViewFixtures.h"

#include "platform/HelpContext.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/UserSettings.h"
#include "tubeview/fTubedata.h"
#include "tubeview/tabs/SubstitutesTab.h"
#include "tests/WidgetLookup.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace {

using TBoxes = QList<QPair<ruzedo::TBoxKind, QString>>;
// Text of the non-selectable row that separates designators beginning with the typed text from
// those that only contain it. The tests compare it as an ordinary list item, so its position in
// the expected lists marks where the split falls.
const QString Divider = QStringLiteral("\u2014 further in \u2014");

// Returns every row's display text in row order, the divider included, so one QCOMPARE checks both
// order and the divider's place; an empty list gives an empty QStringList.
QStringList Items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

// Every test gets a fresh frame from init over one database loaded once in initTestCase. The
// message and URL hooks record what would have been shown or opened in Boxes and Opened, so no
// dialog blocks and no browser starts.
class TestFrameAdditions : public QObject {
    Q_OBJECT

    std::unique_ptr<datapack::TDatabase> Db;
    // Rebuilt in init and destroyed in cleanup, so filter text, the current tab and a built fits
    // index never carry over from one test to the next.
    std::unique_ptr<TframeTubedata> Frame;
    // Kind and text of each message routed through the message hook, cleared in init; tests that
    // expect no dialog assert that it is empty.
    TBoxes Boxes;
    // Addresses handed to the URL hook, which reports success; cleared in init.
    QStringList Opened;

    // Looked up by object name on each call, so it always follows the current Frame, including the
    // one rebuilt for each test.
    QLineEdit* Field() const { return widgettest::Child<QLineEdit>(Frame.get(), "edtFilter"); }
    QListWidget* List() const { return widgettest::Child<QListWidget>(Frame.get(), "lbFilter"); }
    // Text of labType, which the tests read as the designator currently shown.
    QString Caption() const { return widgettest::Child<QLabel>(Frame.get(), "labType")->text(); }
    // Switching pgeData to the substitutes page is what lets the fits list fill; tests that check
    // lvwFits call this first.
    void LookAtSubstitutes() const
    {
        widgettest::Child<QTabWidget>(Frame.get(), "pgeData")->setCurrentWidget(widgettest::Child<QWidget>(Frame.get(), "tabSubs"));
    }

    // Writes the web search pattern into the user settings; cleanup resets the settings, so tests
    // that do not call this see the default template.
    static void SetTemplate(const QString& pattern)
    {
        auto settings = ruzedo::usersettings::Open();
        settings->setValue(QLatin1String(ruzedo::usersettings::WebSearchKey), pattern);
    }

private slots:
    // Runs once before all tests: it isolates settings, builds the shared pack and installs the
    // hooks that every test relies on.
    void initTestCase()
    {
        // Never the user's own settings file.
        QStandardPaths::setTestModeEnabled(true);
        // Reset must succeed before anything reads the template, or a stored pattern would change
        // the expected addresses.
        QVERIFY(ruzedo::usersettings::Reset());
        // The shared pack comes from the view's source data; tests that need origins build and
        // load their own variant instead of touching this one.
        Db = fixtures::Load(packwriter::WritePack(viewfixtures::ViewSource()));
        // Replaces the message box with a record of its kind and text; the title argument is
        // ignored.
        ruzedo::SetMessageHook([this](ruzedo::TBoxKind kind, const QString&, const QString& text) { Boxes.append({kind, text}); });
        // Returning true tells the caller the address was opened, so no browser-failure path runs
        // unless a test swaps the hook.
        ruzedo::SetUrlHook([this](const QString& address) {
            Opened << address;
            return true;
        });
    }

    // Runs before each test; the starting list comes from the prefix filter "E", and that is the
    // list Escape must bring back.
    void init()
    {
        Boxes.clear();
        Opened.clear();
        // The frame only borrows the shared database, which initTestCase keeps alive in Db for the
        // whole run.
        Frame = std::make_unique<TframeTubedata>(*Db);
        // Columns are added before the frame is shown, so the lists already have their headings
        // when a test first reads them.
        Frame->AddListColumns();
        Frame->resize(900, 600);
        Frame->show();
        // Geometry and visibility checks need a real layout, so each test waits until the window
        // is actually exposed.
        QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
        Frame->FilterByPrefix(QStringLiteral("E"));
    }

    // The frame goes before the settings reset, so nothing it does on destruction is left in the
    // next test's settings.
    void cleanup()
    {
        Frame.reset();
        QVERIFY(ruzedo::usersettings::Reset());
    }

    // The hooks capture this, so they are cleared before the test object goes away.
    void cleanupTestCase()
    {
        ruzedo::SetMessageHook(nullptr);
        ruzedo::SetUrlHook(nullptr);
    }

    // ---- Filter as you type ----

    void typingListsBeginningThenHolding_data()
    {
        // typed is the text keyed into the filter field; listed is the exact list expected,
        // divider included.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        // "6" begins four designators and occurs later in KT66, so the divider separates the two
        // groups.
        QTest::newRow("both groups") << "6"
                                     << QStringList{"6L6-GT", "6SN7", "6SN7-GT", "6V6-G", Divider, "KT66"};
        QTest::newRow("beginning only") << "ecc83" << QStringList{"ECC83", "ecc83b"};
        // Nothing begins with "88", so only the containing group appears and no divider is added.
        QTest::newRow("holding only, no divider") << "88" << QStringList{"5881", "E88CC"};
        // The trailing dash is dropped, so "sn7-" matches like "sn7" and still finds 6SN7, which
        // has no dash.
        QTest::newRow("punctuation is left out") << "sn7-" << QStringList{"6SN7", "6SN7-GT"};
        QTest::newRow("brackets") << "(raf)" << QStringList{"CV4004 (RAF)"};
        // An empty expected list is the case the suggestion tests build on.
        QTest::newRow("nothing holds it") << "zz9" << QStringList{};
    }
    // Showing KT66 first lets the caption check prove that typing changes the list but not the
    // tube shown.
    void typingListsBeginningThenHolding()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        Frame->ShowDesignator(QStringLiteral("KT66"));
        QTest::keyClicks(Field(), typed);
        QCOMPARE(Items(List()), listed);
        QCOMPARE(Caption(), QStringLiteral("KT66")); // typing shows nothing
        // Each row must be selectable exactly when it is not the divider.
        for (int i = 0; i < List()->count(); ++i)
            QCOMPARE(bool(List()->item(i)->flags() & Qt::ItemIsSelectable), List()->item(i)->text() != Divider);
    }

    // With the punctuation dropped "--" leaves nothing to match, so every designator in the table
    // is listed.
    void onlyPunctuationListsEveryTube()
    {
        QTest::keyClicks(Field(), QStringLiteral("--"));
        QCOMPARE(List()->count(), int(Db->Tables->Designators.Count));
    }

    // Return shows the first listed tube and makes it the current row; Down moves focus into the
    // list.
    void enterShowsTheFirstAndDownGoesIntoTheList()
    {
        QTest::keyClicks(Field(), QStringLiteral("6s"));
        QTest::keyClick(Field(), Qt::Key_Return);
        QCOMPARE(Caption(), QStringLiteral("6SN7"));
        QCOMPARE(List()->currentRow(), 0);

        // With "kt" only KT66 is listed, so Down into the list selects it and a further Down has
        // nowhere to go.
        Field()->clear();
        QTest::keyClicks(Field(), QStringLiteral("kt"));
        QTest::keyClick(Field(), Qt::Key_Down);
        QVERIFY(List()->hasFocus());
        QCOMPARE(Caption(), QStringLiteral("KT66"));
        QTest::keyClick(List(), Qt::Key_Down); // the end of the list: stays
        QCOMPARE(Caption(), QStringLiteral("KT66"));
    }

    // Escape clears the field and restores the list from before the typing, current row 2
    // included, yet the tube chosen by Return stays shown.
    void escapeBringsBackTheListAsItWas()
    {
        const QStringList before = Items(List());
        List()->setCurrentRow(2);
        Frame->ShowDesignator(List()->item(2)->text());
        QTest::keyClicks(Field(), QStringLiteral("6"));
        QTest::keyClick(Field(), Qt::Key_Return);
        QCOMPARE(Caption(), QStringLiteral("6L6-GT"));
        QTest::keyClick(Field(), Qt::Key_Escape);
        QCOMPARE(Field()->text(), QString());
        QCOMPARE(Items(List()), before);
        QCOMPARE(List()->currentRow(), 2);
        QCOMPARE(Caption(), QStringLiteral("6L6-GT")); // the tube shown stays
    }

    // ShowFound empties the field and becomes the list that Escape returns to: the saved list is
    // the one present when the new typing starts.
    void aRefillFromElsewhereEndsTheTyping()
    {
        QTest::keyClicks(Field(), QStringLiteral("88"));
        Frame->ShowFound({QStringLiteral("KT66"), QStringLiteral("5881")});
        QCOMPARE(Field()->text(), QString());
        QTest::keyClicks(Field(), QStringLiteral("zz9"));
        QTest::keyClick(Field(), Qt::Key_Escape);
        QCOMPARE(Items(List()), (QStringList{"KT66", "5881"})); // the found list, not the one before it
    }

    // Both Ctrl+L and slash, sent to the frame while the list has focus, must move focus to the
    // filter field.
    void theKeysFindTheField()
    {
        for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_Slash)}) {
            List()->setFocus();
            QTest::keySequence(Frame.get(), keys);
            QVERIFY2(Field()->hasFocus(), qPrintable(keys.toString()));
        }
        // In the field a slash is typed, not taken.
        QTest::keyClicks(Field(), QStringLiteral("6/"));
        QCOMPARE(Field()->text(), QStringLiteral("6/"));
    }

    // ---- Did you mean ----

    // The label's text as the user reads it, and its links.
    static QString Plain(const QLabel* label)
    {
        // Parsing the label's HTML into a document gives the text the user reads, with entities
        // decoded, so "<b>Q9" compares as typed.
        QTextDocument doc;
        doc.setHtml(label->text());
        return doc.toPlainText();
    }
    static QStringList Links(const QLabel* label)
    {
        QStringList links;
        // Captures each href value in document order; the first match is the first suggested name.
        static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
        for (auto m = href.globalMatch(label->text()); m.hasNext();)
            links << m.next().captured(1);
        return links;
    }

    void anEmptyListSaysWhatWasMeant_data()
    {
        // find picks the find-dialog path; an empty firstLink means no suggestions and no links at
        // all.
        QTest::addColumn<bool>("find"); // the find dialog, else the filter field
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("firstLink");
        // The grade suffix is explained beside the base name 6SN7, which comes first, followed by
        // the fuller 6SN7-GT.
        QTest::newRow("find: a grade suffix") << true << "6SN7-GTB"
                                              << "No tube named 6SN7-GTB. Did you mean: 6SN7 (GTB: glass tubular, "
                                                 "revised), 6SN7-GT?"
                                              << "6SN7";
        QTest::newRow("find: a misspelling") << true << "KT67" << "No tube named KT67. Did you mean: KT66?" << "KT66";
        QTest::newRow("filter: a misspelling") << false << "ecc84"
                                               << "No tube named ecc84. Did you mean: ECC83, ecc83b?" << "ECC83";
        QTest::newRow("filter: a name with brackets") << false << "CV4004 (RAF)x"
                                                       << "No tube named CV4004 (RAF)x. Did you mean: CV4004 (RAF)?"
                                                       << "CV4004 (RAF)";
        // The typed markup must appear as plain text in the sentence and must not become a link or
        // a tag.
        QTest::newRow("find: markup stays text") << true << "<b>Q9" << "No tube named <b>Q9." << "";
        QTest::newRow("filter: nothing near") << false << "QQQQQQQQ" << "No tube named QQQQQQQQ." << "";
    }
    // The same suggestion line must serve both the find command and the filter field.
    void anEmptyListSaysWhatWasMeant()
    {
        QFETCH(bool, find);
        QFETCH(QString, typed);
        QFETCH(QString, says);
        QFETCH(QString, firstLink);
        auto* label = widgettest::Child<QLabel>(Frame.get(), "labSuggest");
        QVERIFY(label->isHidden());
        // A tube is shown first so the clicked link can be seen to replace it.
        Frame->ShowDesignator(QStringLiteral("E88CC"));
        if (find) {
            // The injected dialog returns the typed text as if the user had entered it, so
            // FindByDesignator runs without a modal window.
            Frame->SetFindDialog([typed] { return std::optional<QString>(typed); });
            Frame->FindByDesignator();
        } else {
            QTest::keyClicks(Field(), typed);
        }
        // A miss leaves the list empty on both paths; the suggestion line is what answers it.
        QCOMPARE(List()->count(), 0); // the list stays empty
        QVERIFY(label->isVisible());
        QCOMPARE(Plain(label), says);
        const QStringList links = Links(label);
        if (firstLink.isEmpty()) {
            QVERIFY(links.isEmpty());
            return;
        }
        // A click on a name shows that tube, puts it into the field and
        // lists it there, the current row.
        emit label->linkActivated(links.first());
        QCOMPARE(Caption(), firstLink);
        QCOMPARE(Field()->text(), firstLink);
        QVERIFY(List()->currentItem() != nullptr);
        QCOMPARE(List()->currentItem()->text(), firstLink);
        QVERIFY(List()->currentItem()->isSelected());
        QVERIFY(label->isHidden());
        // Following a suggestion must raise no message box.
        QVERIFY(Boxes.isEmpty());
    }

    // The line hides whenever a list is refilled with rows: by backspace, by clearing the field,
    // ShowFound, FilterByPrefix or a successful find. A failed find shows it again.
    void theSuggestionHidesWhenAListIsNotEmpty()
    {
        auto* label = widgettest::Child<QLabel>(Frame.get(), "labSuggest");
        // Each call types "KT67", which matches nothing, and checks that the line appears.
        const auto empty = [&] {
            QTest::keyClicks(Field(), QStringLiteral("KT67"));
            QVERIFY(label->isVisible());
        };
        empty();
        QTest::keyClick(Field(), Qt::Key_Backspace); // "KT6" lists KT66
        QVERIFY(label->isHidden());
        Field()->clear();
        empty();
        // Clearing restores the list from before the typing, which has rows, so the line hides.
        Field()->clear(); // the list as it was
        QVERIFY(label->isHidden());
        empty();
        Frame->ShowFound({QStringLiteral("KT66")});
        QVERIFY(label->isHidden());
        empty();
        Frame->FilterByPrefix(QStringLiteral("6"));
        QVERIFY(label->isHidden());
        // "zz9" finds nothing, so the find command alone brings the line back.
        Frame->SetFindDialog([] { return std::optional<QString>(QStringLiteral("zz9")); });
        Frame->FindByDesignator();
        QVERIFY(label->isVisible());
        // "kt" finds KT66, so the same command hides it again.
        Frame->SetFindDialog([] { return std::optional<QString>(QStringLiteral("kt")); });
        Frame->FindByDesignator();
        QVERIFY(label->isHidden());
    }

    // ---- What the name says ----

    void theNameIsReadForEveryTube_data()
    {
        // says is labName's exact text, which starts with the naming system that was recognised.
        QTest::addColumn<QString>("designator");
        QTest::addColumn<QString>("says");
        QTest::newRow("European") << "E88CC" << "European: 6.3 V; 2\u00d7 triode; noval (B9A); special quality";
        QTest::newRow("American") << "6SN7-GT" << "American: 6.3 V; 7 elements; octal";
        // 6N2P is not in the pack, yet its name is still read.
        QTest::newRow("not in the pack") << "6N2P" << "Soviet: 6.3 V; double triode";
        QTest::newRow("no system") << "KT66" << "Name: no known system";
    }
    void theNameIsReadForEveryTube()
    {
        QFETCH(QString, designator);
        QFETCH(QString, says);
        // ShowDesignator may throw for a name the pack lacks; labName is checked either way, so
        // the reading must happen before that point.
        try {
            Frame->ShowDesignator(designator);
        } catch (const std::exception&) {
            // A name the pack lacks is still read (the frame then stops).
        }
        auto* name = widgettest::Child<QLabel>(Frame.get(), "labName");
        QCOMPARE(name->text(), says);
        QVERIFY(name->isVisible());
        // Each reading carries a tooltip.
        QVERIFY(!name->toolTip().isEmpty());
    }

    // ---- The web search ----

    void webSearchAddresses_data()
    {
        // An empty expected address means WebSearchAddress refuses the pattern.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("designator");
        QTest::addColumn<QString>("address");
        // The space and brackets are percent-encoded, while the template's own "+" separators stay
        // as they are.
        QTest::newRow("default, encoded")
            << ruzedo::usersettings::DefaultWebSearchTemplate << "CV4004 (RAF)"
            << "https://duckduckgo.com/?q=CV4004%20%28RAF%29+tube+datasheet+pdf";
        // Every placeholder in the pattern is replaced, and the parts around them are kept.
        QTest::newRow("every placeholder") << "http://s.invalid/{designator}?q={designator}&x=1" << "6SN7-GT"
                                           << "http://s.invalid/6SN7-GT?q=6SN7-GT&x=1";
        // The characters &, = and # are encoded, so a designator cannot end the query or add
        // parameters.
        QTest::newRow("signs that end a query") << "https://s.invalid/?q={designator}" << "A&B=C#D"
                                                << "https://s.invalid/?q=A%26B%3DC%23D";
        // The scheme is matched without regard to case, and the surrounding spaces are trimmed.
        QTest::newRow("scheme in capitals") << " HTTPS://s.invalid/{designator} " << "EL34" << "HTTPS://s.invalid/EL34";
        // Schemes other than http and https, a pattern without a placeholder, a pattern without a
        // host, and a bare placeholder that would let the designator supply the whole address all
        // give an empty result.
        QTest::newRow("a file") << "file:///tmp/{designator}" << "EL34" << "";
        QTest::newRow("a program") << "javascript:run('{designator}')" << "EL34" << "";
        QTest::newRow("ftp") << "ftp://s.invalid/{designator}" << "EL34" << "";
        QTest::newRow("no placeholder") << "https://s.invalid/search" << "EL34" << "";
        QTest::newRow("no host") << "https:///{designator}" << "EL34" << "";
        QTest::newRow("placeholder only") << "{designator}" << "https://evil.invalid/" << "";
    }
    void webSearchAddresses()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, designator);
        QFETCH(QString, address);
        // Calls the address builder directly, with no frame involved.
        QCOMPARE(ruzedo::WebSearchAddress(pattern, designator), address);
    }

    // The filter list's context menu must end with the web search action, and that action must
    // search for the row that was right-clicked.
    void theFilterMenuSearchesForTheTubeClicked()
    {
        // The placeholder is last in this template, so the expected address is the prefix followed
        // by row 1's text.
        SetTemplate(QStringLiteral("https://s.invalid/find?q={designator}"));
        auto* menu = widgettest::Child<QMenu>(Frame.get(), "popFilter");
        auto* search = widgettest::Child<QAction>(Frame.get(), "SearchWeb1");
        QCOMPARE(search->text(), QStringLiteral("Search the web for data sheets"));
        QCOMPARE(menu->actions().last(), search);
        // Row 1 rather than row 0, so a search for the first row would fail the check.
        const QRect rect = List()->visualItemRect(List()->item(1));
        // Queued for the event loop, so it fires after the context-menu request has opened the
        // menu; it then triggers the search and closes the menu.
        QTimer::singleShot(0, menu, [menu, search] {
            search->trigger();
            menu->close();
        });
        emit List()->customContextMenuRequested(rect.center());
        QCOMPARE(Opened, QStringList{QStringLiteral("https://s.invalid/find?q=") + List()->item(1)->text()});
        QVERIFY(Boxes.isEmpty());
    }

    // 6SN7 has no data sheet links, so the sheets tab shows the panel whose button runs the search
    // with the default template.
    void theSheetsTabOffersTheSearchWhenItIsEmpty()
    {
        auto* panel = widgettest::Child<QWidget>(Frame.get(), "pnlNoSheets");
        Frame->ShowDesignator(QStringLiteral("6SN7"));
        QVERIFY(!panel->isHidden());
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labNoSheets")->text(),
                 QStringLiteral("The database has no data sheet links for 6SN7."));
        widgettest::Child<QPushButton>(Frame.get(), "btnSearchWeb")->click();
        QCOMPARE(Opened, QStringList{QStringLiteral("https://duckduckgo.com/?q=6SN7+tube+datasheet+pdf")});

        // KT66 has links, so the panel hides and the search moves to the sheets menu, after the
        // links.
        Frame->ShowDesignator(QStringLiteral("KT66"));
        QVERIFY(panel->isHidden());
        // With links, the search is the menu's extra row, after them.
        auto* menu = widgettest::Child<QMenu>(Frame.get(), "popSheets");
        QCOMPARE(menu->actions().first()->objectName(), QStringLiteral("Opendatasheet1"));
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("Search the web for data sheets"));
        menu->actions().last()->trigger();
        QCOMPARE(Opened.last(), QStringLiteral("https://duckduckgo.com/?q=KT66+tube+datasheet+pdf"));
    }

    // An empty says means the tube has written substitutes and the panel must be hidden.
    void theSubstitutesTabSaysWhenItHasNone_data()
    {
        QTest::addColumn<QString>("designator");
        QTest::addColumn<QString>("says"); // empty: the panel is hidden
        QTest::newRow("none") << "6SN7" << "The database has no substitutes for 6SN7.";
        QTest::newRow("none, no pinout") << "0A2" << "The database has no substitutes for 0A2.";
        QTest::newRow("written") << "KT66" << "";
        QTest::newRow("written, its own") << "E88CC" << "";
    }
    void theSubstitutesTabSaysWhenItHasNone()
    {
        QFETCH(QString, designator);
        QFETCH(QString, says);
        // The test tracks the no-substitutes panel, the written substitutes tree and the fits tree
        // below it.
        auto* panel = widgettest::Child<QWidget>(Frame.get(), "pnlNoSubs");
        auto* subs = widgettest::Child<QTreeWidget>(Frame.get(), "lvwSubs");
        auto* fits = widgettest::Child<QTreeWidget>(Frame.get(), "lvwFits");
        auto* tabs = widgettest::Child<QTabWidget>(Frame.get(), "pgeData");
        tabs->setCurrentWidget(widgettest::Child<QWidget>(Frame.get(), "tabSubs"));
        // Each after a tube of the other kind: the panel follows the tube shown.
        Frame->ShowDesignator(says.isEmpty() ? QStringLiteral("6SN7") : QStringLiteral("KT66"));
        QCOMPARE(panel->isHidden(), !says.isEmpty());
        Frame->ShowDesignator(designator);
        QCOMPARE(panel->isHidden(), says.isEmpty());
        // The written list is empty exactly when the panel speaks.
        QCOMPARE(subs->topLevelItemCount() == 0, !says.isEmpty());
        if (!says.isEmpty())
            QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labNoSubs")->text(), says);
        QVERIFY(fits->isVisible()); // the list below stays
        QVERIFY(Boxes.isEmpty());
    }

    void headingsCarryTheirUnits_data()
    {
        // An empty tip means a text column, which carries no unit.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("tip");
        // A heading's tip reads as the heading followed by "in" and its unit.
        QTest::newRow("heater voltage") << "lvwRatings" << "Vh" << "Vh in V";
        QTest::newRow("heater current in A") << "lvwRatings" << "Ih" << "Ih in A";
        QTest::newRow("a limit") << "lvwRatings" << "VaMax" << "VaMax in V";
        QTest::newRow("a text") << "lvwRatings" << "Notes" << "";
        QTest::newRow("a resistance") << "lvwShort" << "Ra" << "Ra in ohm";
        QTest::newRow("the slope") << "lvwShort" << "S" << "S in mA/V";
        QTest::newRow("the class") << "lvwShort" << "Class" << "";
    }
    void headingsCarryTheirUnits()
    {
        QFETCH(QString, list);
        QFETCH(QString, heading);
        QFETCH(QString, tip);
        Frame->ShowDesignator(QStringLiteral("6SN7-GT"));
        // Object names are looked up as char strings, so the column name from the data row is
        // converted first.
        const auto* header = widgettest::Child<QTreeWidget>(Frame.get(), list.toLatin1().constData())->headerItem();
        for (int c = 0; c < header->columnCount(); ++c)
            if (header->text(c) == heading) {
                QCOMPARE(header->toolTip(c), tip);
                return;
            }
        // Reached only when no column has that heading.
        QFAIL(qPrintable(QStringLiteral("no column ") + heading));
    }

    // With the URL hook reporting failure, the web search and a double-click on a data sheet each
    // give one warning, and each passes its address to the address hook.
    void withoutABrowserTheAddressIsOffered()
    {
        // The exact wording of the warning users have always seen; both boxes must match it.
        const QString failed = QStringLiteral("ORVA Personal Edition was not able to start up your web browser.  "
                                              "Please ensure the web browser is installed correctly.");
        QStringList offered;
        ruzedo::SetAddressHook([&](const QString& address) { offered << address; });
        // Returning false makes each open fail, which sends the address to the address hook.
        ruzedo::SetUrlHook([](const QString&) { return false; });
        // The web search, and a data sheet's link.
        Frame->SearchWebForDatasheets(QStringLiteral("KT66"));
        Frame->ShowDesignator(QStringLiteral("KT66"));
        auto* sheets = widgettest::Child<QTreeWidget>(Frame.get(), "lvwSheets");
        // The first sheet row must be current, because the double-click handler acts on it.
        sheets->setCurrentItem(sheets->topLevelItem(0));
        Frame->lvwSheetsDblClick();
        // The usual hooks are restored before any check, so a failing QCOMPARE cannot leave the
        // failing browser in place for later tests.
        ruzedo::SetUrlHook([this](const QString& address) {
            Opened << address;
            return true;
        });
        ruzedo::SetAddressHook(nullptr);
        QCOMPARE(Boxes.size(), 2);
        for (const auto& box : Boxes) { // the message itself as it always was
            QCOMPARE(box.first, ruzedo::TBoxKind::Warning);
            QCOMPARE(box.second, failed);
        }
        // The sheet's address is read from column 4 of its row, in the order the two opens were
        // tried.
        QCOMPARE(offered, (QStringList{"https://duckduckgo.com/?q=KT66+tube+datasheet+pdf", sheets->topLevelItem(0)->text(4)}));

        // The box: the message, the address under it, and its copy button.
        const QString address = QStringLiteral("https://one.invalid/kt66-a.pdf?a=1&b=<2>");
        // The box is built directly so its parts can be checked without running it modally.
        auto box = ruzedo::MakeAddressBox(ruzedo::TBoxKind::Warning, failed, address, Frame.get());
        QCOMPARE(box->text(), failed);
        QCOMPARE(box->informativeText(), address);
        const auto labels = box->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](const QLabel* l) {
            // The address is shown as plain text, so "<2>" is shown as typed.
            return l->text() == address && l->textFormat() == Qt::PlainText; // "<2>" is no markup
        }));
        auto* copy = widgettest::Child<QPushButton>(box.get(), "btnCopyAddress");
        QCOMPARE(copy->text(), QStringLiteral("Copy address"));
        // The clipboard is seeded with other text, so the check proves that the button wrote the
        // address.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        box->show();
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
    }

    // A template with the file scheme produces no open, only one warning that quotes the template.
    void aTemplateThatIsNotAWebAddressIsRefused()
    {
        SetTemplate(QStringLiteral("file:///usr/bin/{designator}"));
        Frame->SearchWebForDatasheets(QStringLiteral("KT66"));
        QVERIFY(Opened.isEmpty());
        QCOMPARE(Boxes.size(), 1);
        QCOMPARE(Boxes[0].first, ruzedo::TBoxKind::Warning);
        QVERIFY(Boxes[0].second.contains(QStringLiteral("file:///usr/bin/{designator}")));
    }

    // ---- What fits the same socket ----

    void theSocketsTubesAreListedBelowTheSubstitutes()
    {
        LookAtSubstitutes();
        Frame->ShowDesignator(QStringLiteral("6L6-GT"));
        auto* fits = widgettest::Child<QTreeWidget>(Frame.get(), "lvwFits");
        QStringList tubes;
        for (int i = 0; i < fits->topLevelItemCount(); ++i)
            tubes << fits->topLevelItem(i)->text(0);
        // Every other tube on the octal basing, the written identical pairs first.
        QCOMPARE(tubes.mid(0, 2), (QStringList{QStringLiteral("5881"), QStringLiteral("KT66")}));
        // 6SN7 appears only as a tube on the same socket, and the tube shown is left out.
        QVERIFY(tubes.contains(QStringLiteral("6SN7")));
        QVERIFY(!tubes.contains(QStringLiteral("6L6-GT")));
        QCOMPARE(fits->topLevelItem(0)->text(1), QStringLiteral("identical"));
        // The count in the heading equals the number of rows listed.
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labFits")->text(),
                 QStringLiteral("Fits the same socket (%1 tubes)").arg(tubes.size()));
        // A heater current differs among them: the series string is said once, beside the heading.
        auto* note = widgettest::Child<QLabel>(Frame.get(), "labSeriesNote");
        // isVisibleTo is used because it checks the note's own visibility within the frame.
        QVERIFY(note->isVisibleTo(Frame.get()));
        QCOMPARE(note->text(), QStringLiteral("In a series heater string a tube needs the same heater current as well."));
        // The written list above keeps its own rows.
        QCOMPARE(widgettest::Child<QTreeWidget>(Frame.get(), "lvwSubs")->topLevelItem(0)->text(0), QStringLiteral("5881"));
        // The fits tree carries the help context the code assigns to it.
        QCOMPARE(ruzedo::HelpContextOf(fits), 63);

        // A click shows the tube; the menu adds the selection to the comparison.
        widgettest::Child<QTabWidget>(Frame.get(), "pgeData")->setCurrentWidget(widgettest::Child<QWidget>(Frame.get(), "tabSubs"));
        // Row 1 is KT66, given the order checked above.
        const QRect row = fits->visualItemRect(fits->topLevelItem(1));
        QTest::mouseClick(fits->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(Caption(), QStringLiteral("KT66"));
        // The spy counts the requests the frame emits for the comparison.
        QSignalSpy added(Frame.get(), &TframeTubedata::AddToComparisonRequested);
        fits->topLevelItem(0)->setSelected(true);
        fits->topLevelItem(1)->setSelected(true);
        widgettest::Child<QAction>(Frame.get(), "AddToComparison2")->trigger();
        QCOMPARE(added.size(), 1);
        // One signal carries both selected designators as a single list.
        QCOMPARE(added[0][0].toStringList().size(), 2);
    }

    // The fits list is graded only when its tab is first shown, and then for the tube shown at
    // that moment.
    void theFitsWaitForTheirTab()
    {
        auto* tab = widgettest::Child<tubeview::TSubstitutesTab>(Frame.get(), "tabSubs");
        auto* fits = widgettest::Child<QTreeWidget>(Frame.get(), "lvwFits");
        // Tubes looked at on another tab grade nothing and build no index.
        Frame->ShowDesignator(QStringLiteral("KT66"));
        Frame->ShowDesignator(QStringLiteral("6L6-GT"));
        // No index is built while another tab is current, whichever tubes were shown meanwhile.
        QVERIFY(!tab->FitsIndexBuilt());
        QCOMPARE(fits->topLevelItemCount(), 0);
        // The first look lists the fits of the tube shown, not an earlier one.
        LookAtSubstitutes();
        QVERIFY(tab->FitsIndexBuilt());
        // Updates must be enabled again after the fill that ran while the page was switched in.
        QVERIFY(fits->updatesEnabled()); // filled while the page was being switched in
        // The rows belong to 6L6-GT, the tube shown last, not to KT66, the one shown before it.
        QCOMPARE(fits->topLevelItem(0)->text(0), QStringLiteral("5881"));
        QCOMPARE(fits->findItems(QStringLiteral("6L6-GT"), Qt::MatchExactly).size(), 0);
        // On the tab, a tube shown lists its fits at once.
        Frame->ShowDesignator(QStringLiteral("EL500"));
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labFits")->text(),
                 QStringLiteral("Fits the same socket: the pinout of EL500 is not known"));
    }

    // A tube without a pinout lists no fits and gives the reason in the heading.
    void aTubeWithoutPinoutSaysSo()
    {
        LookAtSubstitutes();
        Frame->ShowDesignator(QStringLiteral("EL500"));
        QCOMPARE(widgettest::Child<QLabel>(Frame.get(), "labFits")->text(),
                 QStringLiteral("Fits the same socket: the pinout of EL500 is not known"));
        QCOMPARE(widgettest::Child<QTreeWidget>(Frame.get(), "lvwFits")->topLevelItemCount(), 0);
    }

    // ---- Where each row comes from ----

    void eachRowSaysWhereItComesFromWhereThePackTells()
    {
        auto source = viewfixtures::ViewSource();
        for (auto& r : source.Ratings)
            if (r.Designator == "6SN7-GT")
                r.Origin = r.Values[0] == "6.3" ? "maker's data sheet, keyed twice" : "tester setting";
        for (auto& r : source.ShortData)
            if (r.Designator == "6SN7-GT" && r.Values[0] == "A")
                r.Origin = "1981 handbook, p. 140";
        // A separate pack and frame, so the shared pack stays without origins.
        const auto db = fixtures::Load(packwriter::WritePack(source));
        TframeTubedata frame(*db);
        frame.AddListColumns();
        frame.ShowDesignator(QStringLiteral("6SN7-GT"));
        struct TExpected {
            const char* List;
            QStringList Origins; // in the order the list shows its rows
        };
        for (const auto& e : {TExpected{"lvwRatings", {"tester setting", "tester setting", "maker's data sheet, keyed twice"}},
                              TExpected{"lvwShort", {"1981 handbook, p. 140", "", "", "", ""}}}) {
            auto* list = widgettest::Child<QTreeWidget>(&frame, e.List);
            // Origin is always the last column when it exists.
            const int last = list->columnCount() - 1;
            QCOMPARE(list->headerItem()->text(last), QStringLiteral("Origin"));
            QVERIFY(!list->isColumnHidden(last));
            QStringList origins;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                origins << list->topLevelItem(i)->text(last);
            QCOMPARE(origins, e.Origins);
        }
        // A tube none of whose rows is told keeps the column out of sight.
        frame.ShowDesignator(QStringLiteral("ECC83"));
        auto* ratings = widgettest::Child<QTreeWidget>(&frame, "lvwRatings");
        QVERIFY(ratings->isColumnHidden(ratings->columnCount() - 1));
        // The view's own pack tells no origins: no column at all.
        Frame->ShowDesignator(QStringLiteral("6SN7-GT"));
        auto* plain = widgettest::Child<QTreeWidget>(Frame.get(), "lvwRatings");
        // The shared pack has no origins, so the last heading is some other column.
        QVERIFY(plain->headerItem()->text(plain->columnCount() - 1) != QStringLiteral("Origin"));
    }

    // Pin origins are set for ECC83, and for EL500, which has no basing, so the line can be shown
    // for one and kept hidden for the other.
    void thePinsSayWhereTheyComeFromWhereThePackTells()
    {
        auto source = viewfixtures::ViewSource();
        for (auto& d : source.Designators) {
            if (d.Text == "ECC83")
                d.PinOrigin = "pins keyed from memory, three keyings agree; check a data sheet before wiring";
            if (d.Text == "EL500")
                d.PinOrigin = "said of a tube without a basing";
        }
        const auto db = fixtures::Load(packwriter::WritePack(source));
        TframeTubedata frame(*db);
        frame.AddListColumns();
        // Shown and exposed so the layout checks below see real geometry.
        frame.resize(900, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto* origin = widgettest::Child<QLabel>(&frame, "labPinOrigin");
        auto* desc = widgettest::Child<QLabel>(&frame, "labDesc");
        auto* pins = widgettest::Child<QWidget>(&frame, "memPinout");
        frame.ShowDesignator(QStringLiteral("ECC83"));
        QCOMPARE(origin->text(), QStringLiteral("Pins: pins keyed from memory, three keyings agree; check a data "
                                                "sheet before wiring"));
        QVERIFY(origin->isVisible());
        // Under the description, above the pin list, and all of it in sight.
        QVERIFY(origin->geometry().top() >= desc->geometry().bottom());
        QVERIFY(pins->geometry().top() >= origin->geometry().bottom());
        // The label is at least as tall as its wrapped text needs, so nothing is cut off.
        QVERIFY(origin->height() >= origin->heightForWidth(origin->width()));
        QCOMPARE(desc->text(), QStringLiteral("Double triode")); // the tab's own texts stay

        // No basing, or no origin told: no line.
        frame.ShowDesignator(QStringLiteral("EL500"));
        QVERIFY(origin->isHidden());
        frame.ShowDesignator(QStringLiteral("6SN7-GT"));
        QVERIFY(origin->isHidden());
        frame.ShowDesignator(QStringLiteral("ECC83"));
        QVERIFY(origin->isVisible());
        // The view's own pack tells none.
        Frame->ShowDesignator(QStringLiteral("ECC83"));
        // The shared pack gives ECC83 no pin origin, so the line stays hidden.
        QVERIFY(widgettest::Child<QLabel>(Frame.get(), "labPinOrigin")->isHidden());
    }

    // ---- Names as users type them ----

    // The line answers the field: right under it, above the (empty) list.
    void theSuggestionStandsUnderTheField()
    {
        // "KT67" matches nothing, which is what makes the line appear.
        auto* label = widgettest::Child<QLabel>(Frame.get(), "labSuggest");
        QTest::keyClicks(Field(), QStringLiteral("KT67"));
        QVERIFY(label->isVisible());
        // QTRY waits for the layout to settle after the label is shown.
        QTRY_VERIFY(label->geometry().top() >= Field()->geometry().bottom());
        // At most two pixels between the field and the line.
        QVERIFY(label->geometry().top() - Field()->geometry().bottom() <= 2);
        QVERIFY(label->geometry().bottom() < List()->geometry().top());
    }

    // Cyrillic letters that look like Latin ones (a Russian keyboard's
    // ЕСС83) find the Latin name, in the field, the find command and the
    // suggestions alike.
    void cyrillicLettersAreRead_data()
    {
        // says is empty when the list has rows and the line must stay hidden.
        QTest::addColumn<bool>("find");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("says"); // the suggestion line, when the list is empty
        // Cyrillic capitals that look like the Latin E, C and C.
        const QString cyrillicEcc = QStringLiteral("\u0415\u0421\u0421");
        QTest::newRow("field: look-alikes") << false << cyrillicEcc + "83" << QStringList{"ECC83", "ecc83b"} << "";
        // On the find path the first listed name is also the tube that gets shown.
        QTest::newRow("find: look-alikes") << true << cyrillicEcc << QStringList{"ECC83", "ecc83b"} << "";
        // Small Cyrillic letters match ecc83b, but not ECC83.
        QTest::newRow("field: small letters") << false << QStringLiteral("\u0435\u0441\u044183b")
                                              << QStringList{"ecc83b"} << "";
        // The suggestion sentence quotes the input exactly as typed, Cyrillic letters included.
        QTest::newRow("field: a suggestion") << false << cyrillicEcc + "84" << QStringList{}
                                             << "No tube named " + cyrillicEcc + "84. Did you mean: ECC83, ecc83b?";
    }
    void cyrillicLettersAreRead()
    {
        QFETCH(bool, find);
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        QFETCH(QString, says);
        if (find) {
            Frame->SetFindDialog([typed] { return std::optional<QString>(typed); });
            Frame->FindByDesignator();
            QCOMPARE(Caption(), listed.first());
        } else {
            // As a keyboard in Cyrillic types it (QTest types ASCII only).
            Field()->setFocus();
            // insert puts the whole string in one edit, much as typing would.
            Field()->insert(typed);
        }
        QCOMPARE(Items(List()), listed);
        auto* label = widgettest::Child<QLabel>(Frame.get(), "labSuggest");
        QCOMPARE(label->isVisible(), !says.isEmpty());
        if (!says.isEmpty())
            QCOMPARE(Plain(label), says);
        QVERIFY(Boxes.isEmpty());
    }

    // ---- Room in the frame ----

    // The stock line stands at the end of the tab row: the tabs stay where
    // they are when it comes and goes.
    void theTabRowStaysWhenTheStockLineComes()
    {
        // The first lambda gives stock text only for E88CC; the second gives the list of
        // designators in stock.
        Frame->SetStock(
            [](const QString& designator) {
                return designator == QLatin1String("E88CC") ? QStringLiteral("In your stock: 4 (one matched pair)")
                                                            : QString();
            },
            [] { return QStringList{QStringLiteral("E88CC")}; });
        auto* tabs = widgettest::Child<QTabWidget>(Frame.get(), "pgeData");
        // The tab bar's rectangle in frame coordinates, so it can be compared before and after the
        // stock line appears.
        const auto tabRow = [&] { return QRect(tabs->tabBar()->mapTo(Frame.get(), QPoint(0, 0)), tabs->tabBar()->size()); };
        const auto page = [&] { return tabs->currentWidget()->mapTo(Frame.get(), QPoint(0, 0)); };
        // ECC83 is not in stock, so the line is empty before the first measurement.
        Frame->ShowDesignator(QStringLiteral("ECC83"));
        QCOMPARE(Frame->StockText(), QString());
        // A short wait lets the layout settle before the positions are taken.
        QTest::qWait(20);
        const QRect rowBefore = tabRow();
        const QPoint pageBefore = page();
        Frame->ShowDesignator(QStringLiteral("E88CC"));
        QCOMPARE(Frame->StockText(), QStringLiteral("In your stock: 4 (one matched pair)"));
        auto* line = widgettest::Child<QLabel>(Frame.get(), "labStock");
        QTRY_VERIFY(line->isVisible());
        QTest::qWait(20);
        // Neither the tab row nor the page moves when the stock line appears.
        QCOMPARE(tabRow(), rowBefore);
        QCOMPARE(page(), pageBefore);
        // The line is on the tab row's level, right of the tabs, not over them.
        const QRect lineAt(line->mapTo(Frame.get(), QPoint(0, 0)), line->size());
        // The line starts at or right of the tab row's right edge and overlaps it vertically.
        QVERIFY(lineAt.left() >= rowBefore.right());
        QVERIFY(lineAt.top() < rowBefore.bottom() && lineAt.bottom() > rowBefore.top());
    }
};

// Creates the application and runs every private slot as a test.
QTEST_MAIN(TestFrameAdditions)
#include "test_frame_additions.moc"
