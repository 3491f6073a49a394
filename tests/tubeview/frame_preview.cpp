// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the tube data frame on a pack file and saves a picture of each tab:
//   tubeview_frame_preview PACK OUTDIR [DESIGNATOR [PREFIX]]
// Run it under xvfb-run to look at the frame as a user would.
#include "platform/Messages.h"
#include "packwriter/PackFiles.h"
#include "tubeview/fTubedata.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::cerr << "usage: tubeview_frame_preview PACK OUTDIR [DESIGNATOR [PREFIX]]\n";
        return 2;
    }
    datapack::TDatabase db;
    try {
        packwriter::OpenPack(db, argv[1]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    TframeTubedata frame(db);
    frame.setWindowTitle(QStringLiteral("Tube data frame"));
    frame.AddListColumns();
    frame.resize(900, 560);
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame))
        std::cerr << "the frame did not show\n";
    ruzedo::Guarded([&] {
        frame.FilterByPrefix(argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("0"));
        if (argc > 3)
            frame.ShowDesignator(QString::fromLocal8Bit(argv[3]));
    });
    static const char* const names[] = {"pinout", "substitutes", "ratings", "shortdata", "sheets"};
    for (int tab = 0; tab < frame.findChild<QTabWidget*>(QStringLiteral("pgeData"))->count(); ++tab) {
        frame.findChild<QTabWidget*>(QStringLiteral("pgeData"))->setCurrentIndex(tab);
        QTest::qWait(50);
        frame.grab().save(out + QStringLiteral("/tab-%1-%2.png").arg(tab).arg(QLatin1String(names[tab])));
    }
    return 0;
}
