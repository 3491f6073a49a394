// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of the "Curves and load line" window, for review (not a
// test):
//
//     QT_QPA_PLATFORM=offscreen curves_shots PACK OUTDIR
//
// Starts the program on PACK (a pack with a models section) with an empty
// settings folder, then writes the window for a few stages: a 12AX7 with a
// resistor, an EL34 pair, a 300B with a transformer, an EF86 at a lower
// screen voltage, a 6N2P, and a type whose model is our own fit (ECC83);
// also the Short data tab with its link, and a type without a model. Run
// with QT_SCALE_FACTOR=2 for the pictures at scale 2.
#include "app/Program.h"
#include "app/fRuzeDo.h"
#include "app/fStartup.h"
#include "tests/app/ShotSupport.h"
#include "tubeview/fCurves.h"
#include "tubeview/fTubedata.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

tubeview::TStageSetup Setup(tubeview::TLoadKind kind, double bplus, double load, double rk, bool ab = false)
{
    tubeview::TStageSetup setup;
    setup.Kind = kind;
    setup.BPlus = bplus;
    setup.LoadOhm = load;
    setup.RkOhm = rk;
    setup.ClassAB = ab;
    return setup;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: curves_shots PACK OUTDIR\n");
        return 2;
    }
    const shots::TShotRun run = shots::Start(argv[1], argv[2]);
    TRuzeDoProgram program(run.Pack);
    program.frmRuzeDoStartup->hide();
    TfrmRuzeDo* main = program.frmRuzeDo.get();
    TfrmCurves* curves = program.frmCurves.get();
    main->show();
    QTest::qWaitForWindowExposed(main);

    using tubeview::TLoadKind;
    struct TShot {
        const char* Tube;
        const char* Name;
        tubeview::TStageSetup Load;
        double Vg2;
    };
    auto pp = Setup(TLoadKind::PushPull, 450, 3400, 250, true);
    const TShot shotList[] = {
        {"12AX7", "curves-12ax7", Setup(TLoadKind::Resistive, 300, 100e3, 1500), 0},
        {"EL34", "curves-el34-pushpull", pp, 0},
        {"300B", "curves-300b", Setup(TLoadKind::Transformer, 350, 3000, 1000), 0},
        {"EF86", "curves-ef86-140v", Setup(TLoadKind::Resistive, 300, 100e3, 2200), 140},
        {"6N2P", "curves-6n2p", Setup(TLoadKind::Resistive, 250, 100e3, 1500), 0},
        {"ECC83", "curves-ecc83-fit", Setup(TLoadKind::Resistive, 250, 220e3, 2700), 0},
        {"EZ80", "curves-no-model", Setup(TLoadKind::Resistive, 250, 100e3, 1500), 0},
    };
    curves->resize(1100, 720);
    curves->ShowWindow();
    QTest::qWaitForWindowExposed(curves);
    for (const auto& shot : shotList) {
        ruzedo::Guarded([&] {
            main->TubeFrame->ShowDesignator(QString::fromLatin1(shot.Tube));
            auto setup = shot.Load;
            setup.Vg2 = shot.Vg2;
            curves->SetStageSetup(setup);
        });
        shots::Save(curves, run.Out, QString::fromLatin1(shot.Name));
    }

    // The Short data tab with its link.
    ruzedo::Guarded([&] { main->TubeFrame->ShowDesignator(QStringLiteral("12AX7")); });
    if (auto* tabs = main->findChild<QTabWidget*>(QStringLiteral("pgeData")))
        tabs->setCurrentIndex(3);
    shots::Save(main, run.Out, QStringLiteral("shortdata-link"));
    return 0;
}
