// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Program start and end, in order:
//   1. the string tables (with the database object), MessageFont, the
//      version block;
//   2. (the application object exists already: Qt needs it for fonts);
//   3. the splash, which loads the pack while it alone is on screen;
//   4. the application title "RUZEDO";
//   5. the main window; 6. the find dialog, the parametric search
//      window, the comparison window, the "My tubes" window (which
//      opens the user's stock file) and the "Curves and load line"
//      window, hidden; what the user had last
//      time (platform/UserSettings), saved again when the main window
//      closes;
//   7. the message loop, until the main window closes.
// At the end the windows go in reverse order, the splash (with the seven
// tables) last, then the version block and MessageFont.

#include "VerView.h"
#include "datapack/Database.h"

#include <QString>

#include <functional>
#include <memory>

class TfrmRuzeDoStartup;
class TfrmRuzeDo;
class TfrmRuzeDoFind;
class TfrmOrvaParam;
class TfrmCompare;
class TfrmMyTubes;
class TfrmCurves;

class TRuzeDoProgram {
public:
    // pack: the data pack's bytes, alive for the whole run.
    explicit TRuzeDoProgram(datapack::TPackBytes pack,
                            const ruzedo::TVersionSource& versionSource = ruzedo::CompiledVersionBlock);
    ~TRuzeDoProgram();
    TRuzeDoProgram(const TRuzeDoProgram&) = delete;
    TRuzeDoProgram& operator=(const TRuzeDoProgram&) = delete;

    // Step 7: shows the main window and runs the message loop until it
    // closes; returns the loop's exit code.
    int Run();

    // Tests follow the start-up steps here.
    static inline std::function<void(const QString&)> Trace;

    datapack::TDatabase Db;
    std::unique_ptr<TfrmRuzeDoStartup> frmRuzeDoStartup;
    std::unique_ptr<TfrmRuzeDo> frmRuzeDo;
    std::unique_ptr<TfrmRuzeDoFind> frmRuzeDoFind;
    std::unique_ptr<TfrmOrvaParam> frmOrvaParam;
    std::unique_ptr<TfrmCompare> frmCompare;
    std::unique_ptr<TfrmMyTubes> frmMyTubes;
    std::unique_ptr<TfrmCurves> frmCurves;

    // The user's stock file: stock::DefaultStockPath() (under
    // $XDG_DATA_HOME); tests set their own before building the program.
    static inline QString StockPath;

    // The windows' remembered state (also for tests of the round trip).
    void LoadSettings();
    void SaveSettings();
};

// The application's name, icon and desktop entry; call once the
// QApplication exists.
void SetUpApplication();

// The embedded data pack: the resource "tubedata", stored uncompressed.
// Empty when the resource is missing or compressed.
datapack::TPackBytes EmbeddedPack();
