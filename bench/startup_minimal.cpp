// The yardstick for startup_bench: an empty Qt main window, shown and
// reported from the message loop the way the program's first showing is.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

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
    QApplication app(argc, argv);
    Mark("application");
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, [] {
        Mark("shown");
        std::fflush(stdout);
        std::_Exit(0);
    });
    return QApplication::exec();
}
