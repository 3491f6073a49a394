// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of the program's windows for review (not a test):
//
//     QT_QPA_PLATFORM=offscreen window_shots PACK OUTDIR TUBE...
//
// Starts the program as main() does on PACK (with an empty settings folder
// of its own), then writes the main window with each tab for each TUBE and
// the comparison window with the TUBEs (up to six). Two runs of the same
// build write the same pixels, so shots before and after a change to the
// windows' code can be compared with `compare -metric AE`. The main window
// is 900 x 600 unless WINDOW_SHOTS_SIZE says otherwise ("1500x950"); run
// with QT_SCALE_FACTOR=2 for a screen of device pixel ratio 2.
#include "app/Program.h"
#include "tests/app/ShotSupport.h"
#include "app/fRuzeDo.h"
#include "app/fStartup.h"
#include "packwriter/PackFiles.h"
#include "platform/Messages.h"
#include "tubeview/fCompare.h"
#include "tubeview/fTubedata.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

using shots::Save;

int main(int argc, char** argv)
{
    // A settings folder of its own, empty: what a user or a test left
    // behind would change the tube shown.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", settings.path().toLocal8Bit()); // an empty stock, never the user's
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_shots PACK OUTDIR TUBE...\n");
        return 2;
    }
    const shots::TShotRun run = shots::Start(argv[1], argv[2]);
    const std::vector<std::uint8_t>& pack = run.Pack;
    const QString& out = run.Out;
    QStringList tubes;
    for (int i = 3; i < argc; ++i)
        tubes << QString::fromLocal8Bit(argv[i]);

    TRuzeDoProgram program(pack);
    program.frmRuzeDoStartup->hide();
    TfrmRuzeDo* main = program.frmRuzeDo.get();
    QSize size(900, 600);
    if (const QStringList wh = qEnvironmentVariable("WINDOW_SHOTS_SIZE").split(QLatin1Char('x')); wh.size() == 2)
        size = QSize(wh[0].toInt(), wh[1].toInt());
    main->resize(size);
    main->show();
    if (!QTest::qWaitForWindowExposed(main))
        std::fprintf(stderr, "the main window did not show\n");
    QTest::qWait(400); // the first showing's pause and its filter
    Save(main, out, QStringLiteral("main-start"));

    auto* tabs = main->findChild<QTabWidget*>(QStringLiteral("pgeData"));
    for (const QString& tube : tubes) {
        ruzedo::Guarded([&] { main->TubeFrame->ShowDesignator(tube); });
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            Save(main, out, QStringLiteral("main-%1-tab%2").arg(tube).arg(tab));
        }
        tabs->setCurrentIndex(0);
    }

    program.frmCompare->SetTubes(tubes.mid(0, 6));
    program.frmCompare->resize(800, 500);
    program.frmCompare->show();
    if (!QTest::qWaitForWindowExposed(program.frmCompare.get()))
        std::fprintf(stderr, "the comparison window did not show\n");
    Save(program.frmCompare.get(), out, QStringLiteral("compare"));
    program.frmCompare->hide();

    main->hide();
    return 0;
}
