// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of the program's windows for review (not a test):
//
//     QT_QPA_PLATFORM=offscreen window_shots PACK OUTDIR TUBE...
//
// Starts the program as main() does on PACK (with an empty settings folder
// of its own), then writes the main window with each tab for each TUBE and
// the comparison window with the TUBEs (up to six), and the help asked for
// with F1 from the parametric search window (help-over-search.png: the
// screen with the three windows as they stand, the screen's edge drawn). Two runs of the same
// build write the same pixels, so shots before and after a change to the
// windows' code can be compared with `compare -metric AE`. The main window
// is 900 x 600 unless WINDOW_SHOTS_SIZE says otherwise ("1500x950"); run
// with QT_SCALE_FACTOR=2 for a screen of device pixel ratio 2.
#include "app/HelpHook.h"
#include "app/Program.h"
#include "tests/app/ShotSupport.h"
#include "app/fRuzeDo.h"
#include "app/fStartup.h"
#include "packwriter/PackFiles.h"
#include "platform/Messages.h"
#include "tubeview/fCompare.h"
#include "paramsearch/fParam.h"
#include "tubeview/fTubedata.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>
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

    // F1 in the (modal) search window's first field: the help above it.
    THookHelpSystem help(QStringLiteral(RUZEDO_SHOT_HELP_FILE), QStringLiteral("windefault"));
    TfrmOrvaParam* search = program.frmOrvaParam.get();
    QTimer::singleShot(300, search, [&] {
        auto* field = search->findChild<QLineEdit*>(QStringLiteral("edtVaMax"));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_F1);
        QTest::qWait(300);
        const QRect screen = main->screen()->availableGeometry();
        QRect all = screen;
        const QList<QWidget*> windows{main, search, help.Window()};
        for (QWidget* w : windows)
            if (w != nullptr) {
                all |= w->frameGeometry();
                if (qEnvironmentVariableIsSet("WINDOW_SHOTS_TRACE"))
                    std::fprintf(stderr, "%s %d,%d %dx%d visible %d\n", w->metaObject()->className(),
                                 w->frameGeometry().x(), w->frameGeometry().y(), w->frameGeometry().width(),
                                 w->frameGeometry().height(), int(w->isVisible()));
            }
        QImage desk(all.size(), QImage::Format_RGB32);
        desk.fill(QColor(58, 110, 165));
        QPainter p(&desk);
        for (QWidget* w : windows)
            if (w != nullptr && w->isVisible())
                p.drawPixmap(w->frameGeometry().topLeft() - all.topLeft(), w->grab());
        p.setPen(QPen(Qt::red, 2, Qt::DashLine));
        p.drawRect(screen.translated(-all.topLeft()).adjusted(1, 1, -1, -1));
        p.end();
        const QString path = QDir(out).filePath(QStringLiteral("help-over-search.png"));
        if (!desk.save(path))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        if (help.Window() != nullptr)
            help.Window()->close();
        search->hide();
    });
    main->actSearchParametricExecute();

    main->hide();
    return 0;
}
