// SPDX-License-Identifier: GPL-3.0-or-later
// Program start and end: the order of the start-up steps, every status
// text of the splash, the two titles, the first activation of the main
// window, and the failed load with its single error box.
#include "AppTestSupport.h"
#include "LoadStatuses.h"
#include "tests/WidgetLookup.h"

#include "app/Program.h"
#include "app/fRuzeDo.h"
#include "app/fFind.h"
#include "app/fStartup.h"
#include "paramsearch/fParam.h"
#include "tubeview/fTubedata.h"

#include <QFile>
#include <QListWidget>
#include <QStatusBar>
#include <QtTest>

using widgettest::Child;

namespace {

// Installs three static hooks when built and clears them when destroyed. Declared before the
// program, it is destroyed after it, so the hooks stay in place for the program's whole life.
struct TTrace {
    TTrace()
    {
        // One lambda serves both ActivationTrace and Trace, so steps from the main window and from
        // the program land in one list in the order they happened.
        auto record = [this](const QString& step) { Steps << step; };
        TfrmRuzeDoStartup::StatusTrace = [this](const QString& text) { Statuses << text; };
        TfrmRuzeDo::ActivationTrace = record;
        TRuzeDoProgram::Trace = record;
    }
    ~TTrace()
    {
        TfrmRuzeDoStartup::StatusTrace = nullptr;
        TfrmRuzeDo::ActivationTrace = nullptr;
        TRuzeDoProgram::Trace = nullptr;
    }
    QStringList Statuses;
    QStringList Steps;
};

// The splash texts of a good load in order: "Initialising", each fixture load status, then
// "Loading main application".
QStringList AllStatuses()
{
    QStringList all{QStringLiteral("Initialising")};
    for (const auto& text : fixtures::LoadStatuses)
        all << QString::fromStdString(text);
    all << QStringLiteral("Loading main application");
    return all;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void normalStart();
    void failedLoadEndsAfterOneErrorBox();
    void missingPackFailsWithAMessage();
    void embeddedPackIsThePackFileUncompressed();
};

void TestStartup::normalStart()
{
    apptest::TBoxRecorder boxes;
    TTrace trace;
    const auto pack = packwriter::WritePack(fixtures::SmallSource());
    TRuzeDoProgram program(pack);

    QCOMPARE(trace.Statuses, AllStatuses());
    QCOMPARE(Child<QStatusBar>(program.frmRuzeDoStartup.get(), "StatusBar1")->currentMessage(),
             QStringLiteral("Loading main application"));
    QVERIFY(!program.frmRuzeDoStartup->LoadFailed);
    QVERIFY2(program.frmRuzeDoStartup->isVisible(), "the splash stays up while the windows are made");
    QVERIFY(program.frmRuzeDoStartup->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(program.frmRuzeDoStartup->windowTitle(), QStringLiteral("Loading..."));
    // The small fixture source yields 9 designators.
    QCOMPARE(program.Db.Designators().Count, 9);
    QVERIFY2(!program.frmRuzeDoFind->isVisible() && !program.frmOrvaParam->isVisible(), "made hidden");

    // The loop shows the main window; its first activation ends the
    // start-up; then the user closes it.
    bool closed = false;
    QObject::connect(program.frmRuzeDo.get(), &TfrmRuzeDo::Closed, [&] { closed = true; });
    // A zero-delay timer runs only once Run has started the event loop. The scope guard closes the
    // main window even when a check fails and returns early, so Run cannot hang.
    QTimer::singleShot(0, [&] {
        auto closeAnyway = qScopeGuard([&] { program.frmRuzeDo->close(); });
        // "filtered" is the last expected step, reached after the main window's first activation.
        QTRY_VERIFY_WITH_TIMEOUT(trace.Steps.contains(QStringLiteral("filtered")), 30000);
        QVERIFY(program.frmRuzeDo->isVisible());
        QVERIFY(!program.frmRuzeDoStartup->isVisible());
        QCOMPARE(program.frmRuzeDo->windowTitle(), QStringLiteral("ORVA Personal Edition 1.1"));
        QVERIFY(program.frmRuzeDo->pnlAdvert->isVisible());
        QVERIFY(program.frmRuzeDo->statusBar()->currentMessage().isEmpty());
        // The frame lists the "0" designators with the first one selected.
        QListWidget* list = widgettest::Child<QListWidget>(program.frmRuzeDo->TubeFrame, "lbFilter");
        if (list->count() > 0)
            QCOMPARE(list->currentRow(), 0);
        // Triggering Exit ends the loop, so Run returns 0 and Closed has fired.
        program.frmRuzeDo->actFileExit->trigger();
    });
    QCOMPARE(program.Run(), 0);
    QVERIFY(closed);

    const QStringList expected{
        "loaded (title: RUZEDO)",
        "main window (title: ORVA Personal Edition 1.1)",
        "find dialog (title: ORVA Personal Edition 1.1)",
        "parametric search window (title: ORVA Personal Edition 1.1)",
        "message loop (title: ORVA Personal Edition 1.1)",
        "painted",
        "splash hidden",
        "filtered",
    };
    // Only the first steps are compared; anything traced after "filtered" is not checked.
    QCOMPARE(trace.Steps.mid(0, expected.size()), expected);
    QVERIFY(boxes.Boxes.empty());
}

void TestStartup::failedLoadEndsAfterOneErrorBox()
{
    apptest::TBoxRecorder boxes;
    TTrace trace;
    auto pack = packwriter::WritePack(fixtures::SmallSource());
    // One bit flipped in byte 200 makes the integrity check fail: one error box, and the statuses
    // jump from "Reading header" to "Loading main application".
    pack[200] ^= 0x10;
    TRuzeDoProgram program(pack);

    QCOMPARE(boxes.Boxes.size(), std::size_t(1));
    QCOMPARE(boxes.Boxes[0].Kind, ruzedo::TBoxKind::Error);
    QCOMPARE(boxes.Boxes[0].Text, QStringLiteral("Database fails integrity check"));
    QCOMPARE(trace.Statuses, (QStringList{"Initialising", "Checking database integrity", "Reading header",
                                          "Loading main application"}));
    QVERIFY(program.frmRuzeDoStartup->LoadFailed);

    // The main window still comes up, paints, and then ends the program
    // without a further message and without touching the tables.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); }); // a hang fails the test
    // If the program ends itself, Run returns 0; the timer's exit(1) after ten seconds would fail
    // this compare.
    QCOMPARE(program.Run(), 0);
    // From the message loop on, the steps must end in "closing", with nothing between it and
    // "splash hidden".
    QCOMPARE(trace.Steps.mid(trace.Steps.indexOf("message loop (title: ORVA Personal Edition 1.1)")),
             (QStringList{"message loop (title: ORVA Personal Edition 1.1)", "painted", "splash hidden", "closing"}));
    QVERIFY(!program.frmRuzeDo->isVisible());
    QVERIFY(!program.frmRuzeDoStartup->isVisible());
    QCOMPARE(boxes.Boxes.size(), std::size_t(1));
}

void TestStartup::missingPackFailsWithAMessage()
{
    apptest::TBoxRecorder boxes;
    // An empty pack also fails the load with one box, whose text only has to be non-empty.
    TRuzeDoProgram program(datapack::TPackBytes{});
    QVERIFY(program.frmRuzeDoStartup->LoadFailed);
    QCOMPARE(boxes.Boxes.size(), std::size_t(1));
    QVERIFY(!boxes.Boxes[0].Text.isEmpty());
}

void TestStartup::embeddedPackIsThePackFileUncompressed()
{
    QFile file(QStringLiteral(RUZEDO_TEST_PACK_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected = file.readAll();
    const datapack::TPackBytes embedded = EmbeddedPack();
    // The sizes are compared first, so std::equal cannot read past the end of the file's bytes.
    QCOMPARE(qsizetype(embedded.size()), expected.size());
    QVERIFY(std::equal(embedded.begin(), embedded.end(), reinterpret_cast<const std::uint8_t*>(expected.data())));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
