// SPDX-License-Identifier: GPL-3.0-or-later
// Help: which context number F1 asks for, and the help hook that shows a
// number's topic from the compiled help file, warns when the file cannot
// be read, and closes its window when it goes.
#include "AppTestSupport.h"

#include "app/HelpHook.h"
#include "platform/HelpContext.h"

#include <QDialog>
#include <QWindow>
#include <QScreen>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A window like the parametric search window: numbers on the window, on
// a group and on a button, none on the edit fields.
struct TNumberedWindow {
    // Numbers go on three widgets: 32 on the dialog, 41 on the group box and 45 on the button. The
    // two edit fields carry none, so a lookup for them has to climb to an ancestor: EditInGroup
    // reaches the group (41) and EditOutside reaches the dialog (32).
    TNumberedWindow()
    {
        ruzedo::SetHelpContext(&Window, 32);
        auto* layout = new QVBoxLayout(&Window);
        Group = new QGroupBox(QStringLiteral("Static parameters"), &Window);
        ruzedo::SetHelpContext(Group, 41);
        auto* inner = new QVBoxLayout(Group);
        EditInGroup = new QLineEdit(Group);
        inner->addWidget(EditInGroup);
        layout->addWidget(Group);
        Button = new QPushButton(QStringLiteral("Close"), &Window);
        ruzedo::SetHelpContext(Button, 45);
        layout->addWidget(Button);
        EditOutside = new QLineEdit(&Window);
        layout->addWidget(EditOutside);
    }
    // The dialog is a plain member and every child widget has it as its parent, so the raw
    // pointers below are valid only while this object lives.
    QDialog Window;
    QGroupBox* Group;
    QLineEdit* EditInGroup;
    QPushButton* Button;
    QLineEdit* EditOutside;
};

// The compiled help collection the build passes in; each test that expects a topic to come up
// opens this file.
const QString HelpFile = QStringLiteral(RUZEDO_TEST_HELP_FILE);

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void contextFor();
    void f1AsksForTheFocusedControlsNumber_data();
    void f1AsksForTheFocusedControlsNumber();
    void withoutAHookNothingIsShown();

    void everyContextNumberHasItsTopic_data();
    void everyContextNumberHasItsTopic();
    void helpWindowComesBackToTheFrontAndClosesWithTheHook();
    void helpFromAModalWindowComesUpAboveItOnTheScreen();
    void unreadableHelpFileWarns_data();
    void unreadableHelpFileWarns();
    void numberWithoutTopicWarns();
};

// Runs after every test function: clears the viewer hook and the help handler so that what one
// test installed cannot catch or answer the help requests of the next.
void TestHelp::cleanup()
{
    THookHelpSystem::SetViewerHook(nullptr);
    ruzedo::SetHelpHandler(nullptr);
}

// A widget's own number wins; otherwise the nearest numbered ancestor gives it; with no number on
// the chain, or for a null widget, the answer is 0, meaning no topic.
void TestHelp::contextFor()
{
    TNumberedWindow w;
    QCOMPARE(ruzedo::HelpContextFor(w.EditInGroup), 41);
    QCOMPARE(ruzedo::HelpContextFor(w.Button), 45);
    QCOMPARE(ruzedo::HelpContextFor(w.EditOutside), 32);
    QCOMPARE(ruzedo::HelpContextFor(&w.Window), 32);
    QWidget bare;
    auto* child = new QLineEdit(&bare);
    QCOMPARE(ruzedo::HelpContextFor(child), 0);
    QCOMPARE(ruzedo::HelpContextFor(nullptr), 0);
    // The search stops at the window: a numbered owner does not lend its
    // number to a window of its own.
    QWidget owner;
    ruzedo::SetHelpContext(&owner, 1);
    QDialog dialog(&owner);
    // The owner carries 1, but the dialog is a window of its own, so the climb ends at the dialog
    // and finds nothing.
    QCOMPARE(ruzedo::HelpContextFor(&dialog), 0);
}

void TestHelp::f1AsksForTheFocusedControlsNumber_data()
{
    // Index into the three controls of TNumberedWindow, chosen in the test below.
    QTest::addColumn<int>("focus"); // 0 edit in group, 1 button, 2 edit outside
    QTest::addColumn<int>("context");
    QTest::newRow("edit field inside the group") << 0 << 41;
    QTest::newRow("button with its own number") << 1 << 45;
    QTest::newRow("edit field with no enclosing number") << 2 << 32;
}

void TestHelp::f1AsksForTheFocusedControlsNumber()
{
    QFETCH(int, focus);
    QFETCH(int, context);
    QList<std::pair<QString, int>> requests;
    // The viewer hook records each request instead of opening a viewer, so the test can read what
    // F1 asked for.
    THookHelpSystem::SetViewerHook([&](const QString& name, int number) { requests.push_back({name, number}); });
    THookHelpSystem hook(HelpFile, QStringLiteral("windefault"));

    TNumberedWindow w;
    w.Window.show();
    // The key click reaches the focus widget only once the window is exposed and active, hence
    // both waits.
    QVERIFY(QTest::qWaitForWindowExposed(&w.Window));
    w.Window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    QWidget* target = focus == 0 ? static_cast<QWidget*>(w.EditInGroup)
                      : focus == 1 ? static_cast<QWidget*>(w.Button)
                                   : static_cast<QWidget*>(w.EditOutside);
    target->setFocus();
    // Polled, since the focus change can arrive through the event loop after setFocus returns.
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key_F1);
    QCOMPARE(requests.size(), 1);
    // A request names the file and the window name joined by '>': here HelpFile followed by
    // ">windefault".
    QCOMPARE(requests[0].first, HelpFile + QStringLiteral(">windefault"));
    QCOMPARE(requests[0].second, context);

    // A window that carries no number: F1 does nothing.
    QDialog plain;
    auto* edit = new QLineEdit(&plain);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QTest::keyClick(edit, Qt::Key_F1);
    // Still one request: the plain dialog has no number anywhere, so its lookup gives 0 and no
    // request is made.
    QCOMPARE(requests.size(), 1);
}

void TestHelp::withoutAHookNothingIsShown()
{
    // Records the message boxes raised while it lives, so the test can check that none came up.
    apptest::TBoxRecorder boxes;
    QList<int> requests;
    THookHelpSystem::SetViewerHook([&](const QString&, int number) { requests << number; });
    {
        THookHelpSystem hook(HelpFile, QStringLiteral("windefault"));
        ruzedo::ShowHelpContext(31);
    }
    // The hook is gone: the program's own help handling has no help file.
    ruzedo::ShowHelpContext(31);
    // Only the first 31, made while the hook lived, reached the viewer hook; the second neither
    // reached it nor raised a box.
    QCOMPARE(requests, QList<int>{31});
    QVERIFY(boxes.Boxes.empty());
}

void TestHelp::everyContextNumberHasItsTopic_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("title");
    // Each row pairs a context number with the title its topic must show.
    QTest::newRow("1") << 1 << "ORVA Personal Edition 1.1";
    QTest::newRow("31") << 31 << "Find by designator";
    QTest::newRow("32") << 32 << "Parametric search";
    QTest::newRow("41") << 41 << "Ratings criteria (Static parameters)";
    QTest::newRow("42") << 42 << "Operating data criteria (Dynamic parameters)";
    QTest::newRow("43") << 43 << "Base and basing (Pinout)";
    QTest::newRow("44") << 44 << "Tolerance and blanks (Query)";
    QTest::newRow("45") << 45 << "Stopping a search and closing the window";
    QTest::newRow("46") << 46 << "The results";
    QTest::newRow("47") << 47 << "Kind of tube";
    QTest::newRow("60") << 60 << "Filter as you type";
    QTest::newRow("61") << 61 << "What the name says";
    QTest::newRow("62") << 62 << "Searching the web for data sheets";
    QTest::newRow("63") << 63 << "What fits the same socket";
    QTest::newRow("70") << 70 << "Comparing tubes";
    QTest::newRow("71") << 71 << "Copying and exporting";
    QTest::newRow("72") << 72 << "What the program remembers";
    QTest::newRow("73") << 73 << "My tubes";
    QTest::newRow("74") << 74 << "Curves and load line";
}

void TestHelp::everyContextNumberHasItsTopic()
{
    QFETCH(int, context);
    QFETCH(QString, title);
    apptest::TBoxRecorder boxes;
    // No viewer hook is set here, since cleanup cleared it, so the hook shows the topic in its own
    // help window.
    THookHelpSystem hook(HelpFile, QStringLiteral("windefault"));
    ruzedo::ShowHelpContext(context);
    // The message is read only on failure; the guard keeps Boxes[0] from being read when the list
    // is empty.
    QVERIFY2(boxes.Boxes.empty(), boxes.Boxes.empty() ? "" : qPrintable(boxes.Boxes[0].Text));
    THelpWindow* window = hook.Window();
    QVERIFY(window);
    QCOMPARE(window->objectName(), QStringLiteral("windefault"));
    QVERIFY(window->isVisible());
    // The window takes the name given to the hook and is a top-level window, with no parent
    // widget.
    QVERIFY(!window->parentWidget());
    const QString html = window->Browser->toHtml();
    // Bracketing the title with '>' and '<' matches it as the whole text of an element, not as
    // part of a longer text.
    QVERIFY2(html.contains(QLatin1String(">") + title + QLatin1String("<")), qPrintable(title));
}

void TestHelp::helpWindowComesBackToTheFrontAndClosesWithTheHook()
{
    apptest::TBoxRecorder boxes;
    // A QPointer turns null when the window is deleted, which lets the test look at it after the
    // hook is gone.
    QPointer<THelpWindow> window;
    {
        THookHelpSystem hook(HelpFile, QStringLiteral("windefault"));
        ruzedo::ShowHelpContext(1);
        window = hook.Window();
        QVERIFY(window);
        // Minimised on purpose: asking for a second topic must reuse the same window and bring it
        // back.
        window->showMinimized();
        ruzedo::ShowHelpContext(31);
        QCOMPARE(hook.Window(), window.data());
        QVERIFY(!window->isMinimized());
        // Context 31 leads to find.html.
        QVERIFY(window->Browser->source().toString().endsWith(QLatin1String("find.html")));
        // A link inside the help leads to another topic.
        window->Browser->setSource(QUrl(window->Browser->source().resolved(QUrl(QStringLiteral("tubedata.html")))));
        QVERIFY(window->Browser->toPlainText().contains(QLatin1String("Looking up a tube")));
    }
    // Polled until the pointer is null: the help window goes once the hook is destroyed.
    QTRY_VERIFY(!window);
    QVERIFY(boxes.Boxes.empty());
}

// The parametric search is modal: help asked for there comes up above it
// (its transient child, so neither behind it nor blocked by it), wholly on
// the screen, with the topic of the control that has the focus.
void TestHelp::helpFromAModalWindowComesUpAboveItOnTheScreen()
{
    apptest::TBoxRecorder boxes;
    // Installs the F1 routing that this test relies on for a key press inside the modal dialog.
    ruzedo::InstallF1Routing();
    THookHelpSystem hook(HelpFile, QStringLiteral("windefault"));
    TNumberedWindow w;
    w.Window.setWindowModality(Qt::ApplicationModal);
    w.Window.resize(420, 300);
    // In the screen's corner: a help window centred over it would stick out.
    const QRect room = w.Window.screen()->availableGeometry();
    // The dialog's top-left corner lands 250 pixels from the right edge and 150 from the bottom,
    // so the 420 x 300 dialog itself runs past the edges of the available area.
    w.Window.move(room.right() - 250, room.bottom() - 150);
    w.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.Window));
    // Confirms that the modality took effect before F1 is pressed.
    QCOMPARE(QApplication::activeModalWidget(), &w.Window);
    w.EditInGroup->setFocus();
    QTest::keyClick(w.EditInGroup, Qt::Key_F1);
    THelpWindow* help = hook.Window();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    // EditInGroup takes 41 from its group, and 41 leads to param-static.html.
    QVERIFY(help->Browser->source().toString().endsWith(QLatin1String("param-static.html")));
    QVERIFY(!help->parentWidget());
    // Being the dialog's transient child keeps the help above the modal dialog and out of its
    // block.
    QCOMPARE(help->windowHandle()->transientParent(), w.Window.windowHandle());
    // On failure the message gives the frame as x,y widthxheight.
    QVERIFY2(room.contains(help->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(help->frameGeometry().x())
                                                                  .arg(help->frameGeometry().y())
                                                                  .arg(help->frameGeometry().width())
                                                                  .arg(help->frameGeometry().height())));
    // Moved off the screen by the user, it comes back onto it.
    help->move(room.right() - 40, room.bottom() - 40);
    w.Button->setFocus();
    QTest::keyClick(w.Button, Qt::Key_F1);
    // The button's own 45 leads to param-cancel.html in the same window, which is brought back
    // inside the available area.
    QVERIFY(help->Browser->source().toString().endsWith(QLatin1String("param-cancel.html")));
    QVERIFY(room.contains(help->frameGeometry()));
    // Asked for outside a modal window, the help is a window of its own again.
    w.Window.hide();
    ruzedo::ShowHelpContext(1);
    // With no modal window shown, the transient parent is cleared.
    QVERIFY(!help->windowHandle()->transientParent());
    QVERIFY(room.contains(help->frameGeometry()));
    QVERIFY(boxes.Boxes.empty());
}

void TestHelp::unreadableHelpFileWarns_data()
{
    // Picks how the help file is broken in the test below.
    QTest::addColumn<int>("kind"); // 0 missing, 1 not a help file, 2 collection without its .qch
    QTest::newRow("missing") << 0;
    QTest::newRow("not a help file") << 1;
    QTest::newRow("collection without its topics") << 2;
}

void TestHelp::unreadableHelpFileWarns()
{
    QFETCH(int, kind);
    QTemporaryDir dir;
    // The name is that of a collection in a fresh temporary directory; for kind 0 no file is ever
    // written there.
    const QString file = dir.filePath(QStringLiteral("ruzedo.qhc"));
    if (kind == 1) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a help collection");
    } else if (kind == 2) {
        // Only the collection is copied, not the topics file beside it, so the collection is
        // present but its topics are not.
        QVERIFY(QFile::copy(HelpFile, file));
    }
    apptest::TBoxRecorder boxes;
    THookHelpSystem hook(file, QStringLiteral("windefault"));
    ruzedo::ShowHelpContext(1);
    // Exactly one warning, naming the file with native separators, and no help window is made.
    QCOMPARE(boxes.Boxes.size(), std::size_t(1));
    QCOMPARE(boxes.Boxes[0].Kind, ruzedo::TBoxKind::Warning);
    QVERIFY2(boxes.Boxes[0].Text.contains(QDir::toNativeSeparators(file)), qPrintable(boxes.Boxes[0].Text));
    QVERIFY(!hook.Window());
}

void TestHelp::numberWithoutTopicWarns()
{
    apptest::TBoxRecorder boxes;
    THookHelpSystem hook(HelpFile, QStringLiteral("windefault"));
    // 99 has no topic in the file; the warning must mention the number.
    ruzedo::ShowHelpContext(99);
    QCOMPARE(boxes.Boxes.size(), std::size_t(1));
    QCOMPARE(boxes.Boxes[0].Kind, ruzedo::TBoxKind::Warning);
    QVERIFY(boxes.Boxes[0].Text.contains(QLatin1String("99")));
}

// QTEST_MAIN supplies main, which creates the application and runs each private slot as a test;
// the moc include provides the Q_OBJECT code of a class declared in a .cpp file.
QTEST_MAIN(TestHelp)
#include "test_help.moc"
