// The program's start-up as main.cpp runs it, for startup_bench: prints
// when each step was reached (microseconds since main) and leaves at once
// after the first designator is shown. The pack is read from a file, as
// the embedded resource is only linked into the program itself.
#include "app/Program.h"
#include "app/fRuzeDo.h"
#include "app/fStartup.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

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
    // One read of the whole file: the program maps its resource instead.
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> pack(std::size_t(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(pack.data()), std::streamsize(pack.size()));
    Mark("pack_read");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ruzedo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/ruzedo.png")));
    QApplication::setDesktopFileName(QStringLiteral("ruzedo"));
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
    TRuzeDoProgram program(pack);
    return program.Run();
}
