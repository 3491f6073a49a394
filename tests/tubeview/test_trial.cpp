// SPDX-License-Identifier: GPL-3.0-or-later
// A user's trial on the program's own database, as a table of the tool's
// outputs: what each answer must say, and what it must no longer say.
#include "ToolRun.h"

#include <gtest/gtest.h>

namespace {

using fixtures::Invoke;

struct TTrialCase {
    const char* What;
    std::vector<std::string> Args; // after the verb's pack
    std::vector<std::string> Says;  // each found in the output, in this order
    std::vector<std::string> Never; // none found in the output
};

std::vector<std::string> WithPack(std::vector<std::string> args)
{
    args.insert(args.begin() + 1, REAL_PACK_FILE);
    return args;
}

} // namespace

TEST(Trial, TheToolsAnswers)
{
    const std::vector<TTrialCase> cases{
        // The heater alone makes no type: a tester's card with a point no
        // data sheet gives is not identical to three different double triodes.
        {"5963 against 12AX7, 12AT7 and 12AU7",
         {"fits", "5963", "--format", "text"},
         {"\n12AT7: the data cannot judge\n  - same pins and heater; the data has no figures to compare the electrodes\n",
          "\n12AU7: the data cannot judge\n  - same pins and heater; the data has no figures to compare the electrodes\n",
          "\n12AX7: the data cannot judge\n  - same pins and heater; the data has no figures to compare the electrodes\n"},
         {"12AX7: identical", "12AT7: identical", "12AU7: identical", "the heater and 2 figures the same"}},
        {"7247's second section is a 12AU7 type",
         {"fits", "12AX7", "--format", "text"},
         {"\n7247: same socket and heater, different ratings\n  - gain 16.9 against 100 (section 2)\n"},
         {"7247: identical"}},
        // The output tubes of EL34's class first, the small ones after them.
        {"EL34's first ten",
         {"fits", "EL34", "--format", "text", "--limit", "10"},
         {"\n6CA7: identical\n", "\n6P27S: ", "\nKT77: ", "\nKT88: ", "\nCV1075: ", "\nKT66: ", "\n5881: ",
          "\n6550: ", "\n6L6WGB: ", "\n6L6: "},
         {"6Y6G", "7581"}},
        {"the series string is said once, not on each octal line",
         {"fits", "EL34", "--format", "text"},
         {"\nIn a series heater string a tube needs the same heater current as well.\n",
          "\n6L6GC: same socket and heater, different ratings\n  - leaves pin 1 free (Grid 3 on EL34)\n"
          "  - heater 0.9 A against 1.5 A\n"},
         {"A: a series string"}},
        // N66's card gives one tube at 85 mA; 6V6GT's 70 mA is a push-pull pair's.
        {"6V6GT's N66 line",
         {"fits", "6V6GT", "--format", "text"},
         {"\nN66: the data cannot judge\n  - same pins and heater; the data has no figures to compare the electrodes\n"},
         {"85 mA against 70 mA"}},
        // The capacitances come from a later ratings row than the heater.
        {"compare EL34 KT88",
         {"compare", "EL34", "KT88", "--format", "text"},
         {"  Vh      6.3            6.3\n", "  Cgk     15.2           15 *\n", "  Cak     8.4            10.9 *\n",
          "  Cga     1.1            1.2 *\n", "  Notes   Power pentode  Beam tetrode *\n"},
         {}},
        {"triodes of a Mu over 50 on B9A",
         {"search", "--kind", "triode", "--where", "Mu", ">", "50", "--base", "B9A", "--format", "csv"},
         {"\n12AT7,", "\n12AX7,", "\nECC83,"},
         {"\nEL84,", "\n6BQ5,", "\n12AU7,"}},
        {"the base by the name users know",
         {"search", "--kind", "pentode", "--where", "PaMax", ">", "10", "--base", "Noval", "--format", "csv"},
         {"\nEL84,"},
         {"\nECC83,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const auto r = Invoke(WithPack(c.Args));
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::size_t from = 0;
        for (const auto& says : c.Says) {
            const auto at = r.Out.find(says, from);
            EXPECT_NE(at, std::string::npos) << "missing, or out of order: \"" << says << "\" in\n" << r.Out;
            if (at != std::string::npos)
                from = at + 1;
        }
        for (const auto& never : c.Never)
            EXPECT_EQ(r.Out.find(never), std::string::npos) << "\"" << never << "\" in\n" << r.Out;
    }
}
