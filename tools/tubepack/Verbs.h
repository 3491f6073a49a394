// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tubepack command line. Verbs live in a table; each group of verbs
// (pack, build, view, search) adds its own from its own file.

#include "packwriter/PackFiles.h"

#include "datapack/Database.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tubeview {
class TTubedataCore;
}

namespace tubepack {

using packwriter::LoadPack;
using packwriter::OpenPack;
using packwriter::ReadFileBytes;
using packwriter::ToPbm;
using packwriter::WriteFileBytes;
using packwriter::WriteFileText;

// A command line the verb cannot take: the tool shows the usage.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOption {
    std::string Name; // "-o", "--scale"
    int Values = 1;   // how many words follow it (0 for a flag)
};

struct TParsedArgs {
    std::vector<std::string> Positional;
    std::vector<std::pair<std::string, std::vector<std::string>>> Options; // in command-line order

    bool Has(const std::string& name) const;
    // The value of an option given once (the last one wins); empty if absent.
    std::string Value(const std::string& name) const;
    std::vector<std::vector<std::string>> All(const std::string& name) const;
    // Throws EUsage unless there are exactly n positional arguments.
    void Expect(std::size_t n, const std::string& verb) const;
};

TParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<TOption>& options);
int ParseWholeNumber(const std::string& text, const std::string& option, int low, int high);
// The value of --format: one of choices (the first when absent).
std::string ParseFormat(const TParsedArgs& args, const std::vector<std::string>& choices);
// The file of --output FILE, or empty for standard output.
std::string OutputFile(const TParsedArgs& args);
// A verb's whole result: to standard output, or written whole (never half)
// to the --output file.
void Deliver(const std::string& file, const std::string& text, std::ostream& out);

using TVerb = std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)>;
struct TVerbEntry {
    TVerbEntry() = default;
    TVerbEntry(std::string usage, std::string help, TVerb run, std::string options = {})
        : Usage(std::move(usage)), Help(std::move(help)), Run(std::move(run)), Options(std::move(options))
    {
    }

    std::string Usage; // "verify PACK", shown in the usage text
    std::string Help;  // one line
    TVerb Run;
    std::string Options; // "VERB --help" shows these lines too: "  -o FILE   ...\n"
    // "--help" asks for help only as the first argument: later ones may be
    // text taken as typed (find's TEXT).
    bool HelpFirstOnly = false;
    // The verb answers --help itself (stock: its subverbs, each with its own
    // usage).
    bool OwnHelp = false;
    // The first argument is a PACK that may be left out: the program's own
    // database (ProgramPack) stands in for it.
    bool PackOptional = false;
};
using TVerbTable = std::map<std::string, TVerbEntry>;

// The pack's designator for a typed name, looked up by its search key as
// the program does (ecc83 finds ECC83); a name the pack lacks fails with
// "no tube named X in PACK" and the names it most likely means.
std::string LookUpDesignator(tubeview::TTubedataCore& core, const std::string& typed, const std::string& pack);

// The program's own database, for a verb whose PACK is left out: the file
// named by RUZEDO_PACK, else the pack installed beside the program
// (PREFIX/lib/ruzedo/tubedata.pack for PREFIX/bin/tubepack), else, for the
// build tree's tubepack, the pack the build embeds. Empty when none is there.
std::string ProgramPack();
// Whether a verb's first argument names a pack rather than a tube: a file
// that is there, or a name ending in ".pack".
bool NamesPack(const std::string& arg);

void AddPackVerbs(TVerbTable& verbs);   // verify, stats, dump, picture, synth
void AddBuildVerbs(TVerbTable& verbs);  // build, lint
void AddViewVerbs(TVerbTable& verbs);   // find, pinout, show
void AddSearchVerbs(TVerbTable& verbs); // search
void AddFitsVerb(TVerbTable& verbs);    // fits
void AddStockVerbs(TVerbTable& verbs);  // stock and its subverbs
void AddCurveVerbs(TVerbTable& verbs);  // curves, loadline

// --help (also after a verb) prints the usage to out and returns 0;
// --version prints "tubepack VERSION"; a command line the tool cannot take
// prints the usage to err and returns 2; a failure returns 1.
int RunTubepack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The project's version, "1.1.1.40".
std::string ToolVersion();

std::string FormatCreated(double created);

} // namespace tubepack
