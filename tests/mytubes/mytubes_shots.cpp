// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of the "My tubes" window and of a tube view with its stock
// line, for review (not a test):
//
//     QT_QPA_PLATFORM=offscreen mytubes_shots PACK OUTDIR
//
// Starts the program on PACK with an empty settings folder and a stock file
// of its own (never the user's), fills the stock with a few tubes, their
// measurements and a matched pair, and writes mytubes-measurements.png,
// mytubes-sets.png and tubeview-stock.png to OUTDIR. Run with
// QT_SCALE_FACTOR=2 for the pictures at scale 2.
#include "app/Program.h"
#include "tests/app/ShotSupport.h"
#include "app/fRuzeDo.h"
#include "app/fStartup.h"
#include "mytubes/fMyTubes.h"
#include "packwriter/PackFiles.h"
#include "platform/Messages.h"
#include "tubeview/fTubedata.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using shots::Save;

namespace {


stock::TItem Item(const char* designator, int count, const char* maker, const char* condition, const char* location)
{
    stock::TItem item;
    item.Designator = designator;
    item.Count = count;
    item.Maker = maker;
    item.Condition = condition;
    item.Location = location;
    return item;
}

stock::TMeasurement Measured(std::int64_t item, const char* tube, double ia, double s)
{
    stock::TMeasurement m;
    m.ItemId = item;
    m.Tube = tube;
    m.Date = "2026-12-12";
    m.Method = "tester";
    m.Point = {250, 250.0, -13.5};
    m.Ia = ia;
    m.S = s;
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mytubes_shots PACK OUTDIR\n");
        return 2;
    }
    const shots::TShotRun run = shots::Start(argv[1], argv[2]);
    const std::vector<std::uint8_t>& pack = run.Pack;
    const QString& out = run.Out;

    TRuzeDoProgram program(pack);
    program.frmRuzeDoStartup->hide();
    TfrmRuzeDo* main = program.frmRuzeDo.get();
    TfrmMyTubes* mine = program.frmMyTubes.get();
    ruzedo::Guarded([&] {
        const auto el34 = mine->AddItem(Item("EL34", 4, "Mullard", "NOS", "drawer 1"));
        const auto a = mine->AddMeasurement(Measured(el34, "1", 98.5, 10.6));
        mine->AddMeasurement(Measured(el34, "2", 104, 11.4));
        const auto c = mine->AddMeasurement(Measured(el34, "3", 99.2, 10.7));
        mine->AddMeasurement(Measured(el34, "4", 86, 9.1));
        mine->Stock()->AddSet("EL34 pair", {a, c});
        const auto more = mine->AddItem(Item("EL34", 2, "Svetlana", "used, tests good", "amp spares"));
        mine->AddMeasurement(Measured(more, "A", 103.5, 11.3));
        mine->AddMeasurement(Measured(more, "B", 87, 9.2));
        mine->AddItem(Item("ECC83", 2, "Telefunken", "used, tests good", "drawer 2"));
        mine->AddItem(Item("12AX7 WA", 1, "Sylvania", "NOS", "drawer 2"));
        mine->AddItem(Item("6L6GC", 2, "RCA", "used, tests good", "amp spares"));
        mine->AddItem(Item("CV4004", 1, "Brimar", "new", "drawer 2"));
        mine->SelectItem(el34);
    });
    mine->resize(900, 600);
    mine->show();
    if (!QTest::qWaitForWindowExposed(mine))
        std::fprintf(stderr, "the window did not show\n");
    Save(mine, out, QStringLiteral("mytubes-measurements"));
    auto* details = mine->findChild<QTabWidget*>(QStringLiteral("pgeDetails"));
    details->setCurrentIndex(1);
    mine->findChild<QPushButton*>(QStringLiteral("btnPropose"))->click();
    Save(mine, out, QStringLiteral("mytubes-sets"));
    mine->hide();

    main->resize(900, 600);
    main->show();
    if (!QTest::qWaitForWindowExposed(main))
        std::fprintf(stderr, "the main window did not show\n");
    QTest::qWait(400); // the first showing's pause and its filter
    ruzedo::Guarded([&] { main->TubeFrame->ShowDesignator(QStringLiteral("EL34")); });
    Save(main, out, QStringLiteral("tubeview-stock"));
    return 0;
}
