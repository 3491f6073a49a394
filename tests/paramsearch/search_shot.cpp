// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of the parametric search window for review (not a test):
//
//     xvfb-run -a -s "-screen 0 1280x1024x24" search_shot PACK OUTDIR
//
// Opens the window over a tube data frame, runs "VaMax < 300" with
// "PaMax > 10", sorts by VaMax, selects a row, widens the window, opens the
// base list, runs "Mu > 50" among the triodes on B9A, and writes a PNG
// after each step, plus the four frames of the animation.
#include "paramsearch/anim/TAnimate.h"
#include "paramsearch/fParam.h"

#include "platform/Messages.h"
#include "packwriter/PackFiles.h"
#include "tubeview/fTubedata.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QPushButton>
#include <QTreeView>

#include <cstdio>

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void Save(QWidget* w, const QString& dir, const char* name)
{
    Settle();
    const QString path = QDir(dir).filePath(QLatin1String(name));
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("RUZEDO"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: search_shot PACK OUTDIR\n");
        return 2;
    }
    ruzedo::SetMessageHook([](ruzedo::TBoxKind, const QString&, const QString& text) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(text));
    });
    datapack::TDatabase db;
    try {
        packwriter::OpenPack(db, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    TframeTubedata frame(db);
    frame.resize(800, 500);
    TfrmOrvaParam form(db);
    QObject::connect(&form, &TfrmOrvaParam::DesignatorsFound, &frame, &TframeTubedata::ShowFound);
    QObject::connect(&form, &TfrmOrvaParam::ShowDesignatorRequested, &frame, &TframeTubedata::ShowDesignator);
    form.show();
    Save(&form, out, "01-open.png");
    auto* results = form.findChild<QTreeView*>(QStringLiteral("lvwResults"));
    auto* animation = form.findChild<TAnimate*>(QStringLiteral("aniTubes"));
    auto* bases = form.findChild<QComboBox*>(QStringLiteral("comBasing"));

    auto where = [&](const char* name, const char* style, const char* value) {
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("com%1Style").arg(QLatin1String(name)));
        auto* edit = form.findChild<QLineEdit*>(QStringLiteral("edt%1").arg(QLatin1String(name)));
        combo->setCurrentText(QLatin1String(style));
        edit->setText(QLatin1String(value));
    };
    where("VaMax", "<", "300");
    where("PaMax", ">", "10");
    Save(&form, out, "02-criteria.png");
    // Half-way through the run: Stop over Find, the animation, the progress.
    auto* progress = form.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    QObject::connect(progress, &QProgressBar::valueChanged, &form, [&](int value) {
        if (value == 5000)
            Save(&form, out, "03-running.png");
    });
    form.findChild<QPushButton*>(QStringLiteral("btnFind"))->click();
    Save(&form, out, "03-results.png");

    const int vaMax = int(form.Search().Columns().size()) > 7 ? 7 : 1;
    results->header()->sectionClicked(vaMax);
    results->selectionModel()->select(results->model()->index(2, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Save(&form, out, "04-sorted-selected.png");

    form.resize(858, 600);
    Save(&form, out, "05-wide.png");

    frame.show();
    Save(&frame, out, "06-frame.png");

    // The base type list opened, on the whole screen.
    form.findChild<QRadioButton*>(QStringLiteral("rbPinoutBasing"))->click();
    bases->showPopup();
    Settle();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QDir(out).filePath(QStringLiteral("08-base-list.png")));
    bases->hidePopup();

    // Aimed at triodes: "Mu > 50" on B9A, and the kind list opened.
    form.resize(558, 443);
    for (const char* name : {"VaMax", "PaMax"})
        where(name, "", "");
    where("Mu", ">", "50");
    bases->setCurrentText(QStringLiteral("B9A"));
    auto* kind = form.findChild<QComboBox*>(QStringLiteral("comKind"));
    kind->setCurrentIndex(kind->findData(QStringLiteral("triode")));
    form.findChild<QPushButton*>(QStringLiteral("btnFind"))->click();
    Save(&form, out, "09-kind.png");
    form.raise();
    kind->showPopup();
    Settle();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QDir(out).filePath(QStringLiteral("10-kind-list.png")));
    kind->hidePopup();

    // The animation's frames side by side, three times enlarged.
    const int frames = animation->FrameCount();
    if (frames > 0) {
        const QImage first = animation->FrameImage(1);
        QImage strip(first.width() * 3, first.height() * 3 * frames + 4 * (frames - 1), QImage::Format_ARGB32);
        strip.fill(form.palette().color(QPalette::Window));
        QPainter p(&strip);
        for (int f = 1; f <= frames; ++f)
            p.drawImage(QRect(0, (f - 1) * (first.height() * 3 + 4), first.width() * 3, first.height() * 3),
                        animation->FrameImage(f));
        p.end();
        strip.save(QDir(out).filePath(QStringLiteral("07-animation.png")));
    } else {
        std::fprintf(stderr, "the animation has no frames\n");
    }
    std::printf("rows %d, filter list %d\n", results->model()->rowCount(), frame.findChild<QListWidget*>(QStringLiteral("lbFilter"))->count());
    return 0;
}
