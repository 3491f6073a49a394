// ruzedo: vacuum tube data with parametric search.
#include "Program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ruzedo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/ruzedo.png")));
    QApplication::setDesktopFileName(QStringLiteral("ruzedo"));
    TRuzeDoProgram program(EmbeddedPack());
    return program.Run();
}
