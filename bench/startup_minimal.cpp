// SPDX-License-Identifier: GPL-3.0-or-later
// The yardsticks for startup_bench: an empty Qt main window, shown and
// reported from the message loop the way the program's first showing is;
// with --text, a window with a line of text, painted before it reports,
// which pays what any window with text pays (the font database, glyphs).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    const bool text = argc == 2 && !std::strcmp(argv[1], "--text");
    QMainWindow window;
    window.resize(800, 600);
    if (text)
        window.setCentralWidget(new QLabel(QStringLiteral("Vacuum tube data with parametric search")));
    window.show();
    if (text)
        window.repaint();
    QTimer::singleShot(0, [] {
        Mark("shown");
        std::fflush(stdout);
        std::_Exit(0);
    });
    return QApplication::exec();
}
