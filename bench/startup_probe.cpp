// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up as main.cpp runs it, for startup_bench: prints
// when each step was reached (microseconds since main) and leaves at once
// after the first designator is shown. The pack is mapped from a file, as
// the embedded resource is only linked into the program itself; mapped
// rather than read, its pages come in on first touch as the resource's do.
#include "app/Program.h"
#include "app/fRuzeDo.h"
#include "app/fStartup.h"

#include <QApplication>
#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const auto Start = std::chrono::steady_clock::now();

void Mark(const char* step)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start);
    std::printf("%s %lld\n", step, static_cast<long long>(us.count()));
}

} // namespace

int main(int argc, char** argv)
{
    Mark("main");
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_probe PACK\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size <= 0) {
        std::fprintf(stderr, "startup_probe: cannot read %s\n", argv[1]);
        return 2;
    }
    void* mapped = mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "startup_probe: cannot map %s\n", argv[1]);
        return 2;
    }
    const datapack::TPackBytes pack(static_cast<const std::uint8_t*>(mapped), std::size_t(info.st_size));
    Mark("pack_mapped");
    QApplication app(argc, argv);
    SetUpApplication();
    Mark("application");
    TRuzeDoProgram::Trace = [](const QString& step) {
        Mark(step.section(QLatin1Char(' '), 0, 1).toLatin1().replace(' ', '_').constData());
    };
    TfrmRuzeDoStartup::StatusTrace = [](const QString& text) {
        Mark(QString(QStringLiteral("status:") + text.left(24)).replace(QLatin1Char(' '), QLatin1Char('_')).toLatin1().constData());
    };
    TfrmRuzeDo::ActivationTrace = [](const QString& step) {
        Mark(QString(step).replace(QLatin1Char(' '), QLatin1Char('_')).toLatin1().constData());
        if (step == QLatin1String("shown")) {
            std::fflush(stdout);
            std::_Exit(0);
        }
    };
    // A stock file of the probe's own, kept between runs as a user's is:
    // never the user's.
    TRuzeDoProgram::StockPath = QDir::temp().filePath(QStringLiteral("ruzedo-startup-probe/stock.sqlite"));
    TRuzeDoProgram program(pack);
    return program.Run();
}
