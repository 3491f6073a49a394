// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the screenshot programs share: the start (message boxes to stderr,
// the application set up, the pack read, the output folder made) and a
// window written as a PNG once its pending events have run.
#include "app/Program.h"
#include "packwriter/PackFiles.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace shots {

struct TShotRun {
    std::vector<std::uint8_t> Pack;
    QString Out;
};

// packPath and outDir as given on the command line.
inline TShotRun Start(const char* packPath, const char* outDir)
{
    ruzedo::SetMessageHook([](ruzedo::TBoxKind, const QString&, const QString& text) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(text));
    });
    SetUpApplication();
    TShotRun run{packwriter::ReadFileBytes(packPath), QString::fromLocal8Bit(outDir)};
    QDir().mkpath(run.Out);
    return run;
}

inline void Save(QWidget* w, const QString& dir, const QString& name)
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QTest::qWait(20);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

} // namespace shots
