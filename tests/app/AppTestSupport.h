// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for the window tests: small packs, message boxes seen without a
// person, the main window's first showing, acting on a modal window while
// it runs, and a settings folder of the test's own.

#include "tests/PackFixtures.h"

#include "app/fRuzeDo.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace apptest {

struct TBox {
    ruzedo::TBoxKind Kind;
    QString Title;
    QString Text;
};

// Records every message box for as long as it lives.
class TBoxRecorder {
public:
    TBoxRecorder()
    {
        ruzedo::SetMessageHook([this](ruzedo::TBoxKind kind, const QString& title, const QString& text) {
            Boxes.push_back({kind, title, text});
        });
    }
    ~TBoxRecorder() { ruzedo::SetMessageHook(nullptr); }
    std::vector<TBox> Boxes;
};

// Counts in count each time the main window passes step of its first
// showing ("painted", "filtered" ...), from 0.
inline void CountStep(const char* step, int& count)
{
    count = 0;
    TfrmRuzeDo::ActivationTrace = [step, &count](const QString& passed) {
        if (passed == QLatin1String(step))
            ++count;
    };
}

// Shows the program's main window and waits for its first showing to end:
// exposed, active, and shown (the count of the test's traced step) at 1.
// The limits are generous: on a loaded machine the first showing (its load
// and its fixed pause) can take longer than QtTest's default 5 seconds.
// A failed wait fails the test; a caller with more to do after it checks
// QTest::currentTestFailed() first.
inline void ShowMainWindow(QWidget* main, const int& shown)
{
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main, 30000));
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main, 30000));
    QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 30000);
}

// Runs action on the first modal window that comes up while it lives (then
// closes that window unless the action did); gives up after 20 seconds, so
// that a missing window fails the test instead of hanging it (a loaded
// machine can be slow to show one).
class TOnModal {
public:
    explicit TOnModal(std::function<void(QWidget* modal)> action) : Action(std::move(action))
    {
        Clock.start();
        Timer.setInterval(10);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Wait until it is active as well as shown: before that, keys
            // sent to the focus widget reach the window beneath it.
            if ((!modal || !modal->isActiveWindow()) && Clock.elapsed() < 20000)
                return;
            Timer.stop();
            if (!modal)
                return;
            Seen = true;
            Action(modal);
            if (QApplication::activeModalWidget() == modal)
                modal->close();
        });
        Timer.start();
    }
    bool Seen = false;

private:
    std::function<void(QWidget*)> Action;
    QTimer Timer;
    QElapsedTimer Clock;
};

// The pack of the information window's figures: three tubes, one with a
// basing (33.3 %), none with short data (0.0 %), all with data sheets
// (100.0 %); two rating rows of one tube; one substitute pair.
inline std::vector<std::uint8_t> InfoPack()
{
    packwriter::TPackSource s;
    s.Notice = "Info test";
    s.Created = 41044.876770833; // Tuesday 15 May 2012 21:02:33
    packwriter::TBasingSource noval{"9A", "B9A", "Double triode", {}};
    noval.Pins[4] = "Anode";
    s.Basings = {noval};
    s.Designators = {{"ECC83", 0}, {"12AX7", -1}, {"EL84", -1}};
    s.Substitutes = {{"12AX7", "EL84", packwriter::TSubstituteKind::Pinout}};
    s.RatingHeadings = {"Vh", "Ih"};
    s.Ratings = {{"ECC83", {"6.3", "0.3"}}, {"ECC83", {"12.6", "0.15"}}};
    s.ShortHeadings = {"Ra", "S"};
    s.Sites = {{"Site", "https://site.invalid/"}};
    s.Sheets = {{"ECC83", 0, "PDF", "https://site.invalid/a.pdf"},
                {"12AX7", 0, "PDF", "https://site.invalid/b.pdf"},
                {"EL84", 0, "PDF", "https://site.invalid/c.pdf"},
                {"EL84", 0, "GIF", "https://site.invalid/c.gif"}};
    s.Pictures = {{"B9A", fixtures::Picture({"#.#", ".#."})}};
    return packwriter::WritePack(s);
}

// What the program remembers goes to a fresh folder of the test process,
// never to the user's: XDG_CONFIG_HOME is pointed there as the application
// object starts, before any window reads its settings.
inline void IsolateUserSettings()
{
    static QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
}

} // namespace apptest

inline void apptestIsolateUserSettings()
{
    apptest::IsolateUserSettings();
}
Q_COREAPP_STARTUP_FUNCTION(apptestIsolateUserSettings)
