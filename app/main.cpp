// SPDX-License-Identifier: GPL-3.0-or-later
// ruzedo: vacuum tube data with parametric search.
#include "Program.h"
#include "RuzedoVersion.h"
#include "fRuzeDo.h"
#include "platform/Files.h"
#include "platform/UserSettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEngineCore>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// The options a packager or a test uses without a display: each works on
// a QCoreApplication and exits.
int Usage(std::FILE* to, int status)
{
    // The caller returns the status it passes in: 0 for --help and 2 for a bad option.
    std::fputs("usage: ruzedo                    start the program\n"
               "       ruzedo --check            load the embedded data pack and open the help, then exit\n"
               "       ruzedo --write-pack FILE  write the embedded data pack to FILE (for tubepack verify)\n"
               "       ruzedo --reset-settings   forget what the program remembers (window places, last tube,\n"
               "                                 search criteria, comparison), then start\n"
               "       ruzedo --version | --help\n",
               to);
    return status;
}

// What start-up needs, checked as the program does it: the embedded pack
// loads, and the help collection beside the executable opens.
int Check()
{
    // A separate database, so the check does not depend on the splash or the main window. LoadPack
    // returns an empty string on success and a failure text otherwise.
    datapack::TDatabase db;
    const std::string failure = datapack::LoadPack(db, EmbeddedPack());
    if (!failure.empty()) {
        std::fprintf(stderr, "ruzedo: the embedded data pack does not load: %s\n", failure.c_str());
        return 1;
    }
    const QString help = TfrmRuzeDo::HelpFilePathFor(QCoreApplication::applicationDirPath());
    QHelpEngineCore engine(help);
    // Read-only, so the check opens the help collection without writing to it.
    engine.setReadOnly(true);
    // Three tests must pass: the file exists, the engine can set up its data, and at least one
    // documentation is registered in it.
    if (!QFileInfo(help).isFile() || !engine.setupData() || engine.registeredDocumentations().isEmpty()) {
        std::fprintf(stderr, "ruzedo: the help file %s cannot be read\n", qPrintable(help));
        return 1;
    }
    // The pack reports its size as the number of designator rows.
    std::printf("pack: %d tubes\nhelp: %s\n", int(db.Tables->Designators.Count), qPrintable(help));
    return 0;
}

int WritePack(const char* path)
{
    const datapack::TPackBytes pack = EmbeddedPack();
    // With no embedded pack, nothing is written and the call fails.
    if (pack.size() == 0) {
        std::fprintf(stderr, "ruzedo: cannot write %s: the program carries no data pack\n", path);
        return 1;
    }
    try {
        // fromRawData wraps the pack's bytes without copying them, so the pack must stay alive for
        // the whole call. WriteWholeFile reports failure by throwing, and the catch turns that
        // into exit status 1.
        ruzedo::WriteWholeFile(QString::fromLocal8Bit(path),
                               QByteArray::fromRawData(reinterpret_cast<const char*>(pack.data()), qsizetype(pack.size())));
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "ruzedo: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --reset-settings is accepted only as the sole argument. With a second argument it falls
    // through to the option branch below and is rejected as wrong arguments.
    const bool reset = argc == 2 && !std::strcmp(argv[1], "--reset-settings");
    // argv[1][1] is read only after argv[1][0] has matched, so the check stays within the string.
    // An argument that does not begin with "--" starts the program normally.
    if (!reset && argc >= 2 && argv[1][0] == '-' && argv[1][1] == '-') {
        const char* option = argv[1];
        // QCoreApplication needs no display, and it still supplies applicationDirPath for Check.
        QCoreApplication app(argc, argv);
        if (!std::strcmp(option, "--version") && argc == 2)
            return std::printf("ruzedo %s\n", ruzedo::build::FileVersion), 0;
        if (!std::strcmp(option, "--help") && argc == 2)
            return Usage(stdout, 0);
        if (!std::strcmp(option, "--check") && argc == 2)
            return Check();
        if (!std::strcmp(option, "--write-pack") && argc == 3)
            return WritePack(argv[2]);
        std::fprintf(stderr, "ruzedo: unknown option or wrong arguments: %s\n", option);
        return Usage(stderr, 2);
    }
    QApplication app(argc, argv);
    SetUpApplication();
    // The reset comes after SetUpApplication and before the program is built, so the program
    // starts with nothing remembered. A file that cannot be removed stops the program with status
    // 1.
    if (reset && !ruzedo::usersettings::Reset()) {
        std::fprintf(stderr, "ruzedo: cannot remove the settings file %s\n",
                     qPrintable(ruzedo::usersettings::FilePath()));
        return 1;
    }
    TRuzeDoProgram program(EmbeddedPack());
    return program.Run();
}
