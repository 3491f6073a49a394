// SPDX-License-Identifier: GPL-3.0-or-later
// Designator encoding, search keys, value parsing and pin labels.
#include "datapack/TextHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace datapack;

namespace {
std::string Code(int c)
{
    // Builds a one-character string from a code number, used for the ending codes below 32.
    return std::string(1, char(c));
}
} // namespace

TEST(TextHelpers, EncodeReplacesTheFirstMatchingEndingOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"EL500", "EL5" + Code(25)},
        {"6V6-GT", "6V6" + Code(29)},
        {"6V6-G", "6V6" + Code(31)},
        {"100", "1" + Code(25)},
        {"VT50 (RAF)", "VT50" + Code(24)},
        {"6V6-gt", "6V6-gt"},
        {"ECC83", "ECC83"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(EncodeDesignator(text), encoded) << text;
        EXPECT_EQ(DecodeDesignator(encoded), text) << text;
    }
    // Decoding expands a code anywhere in the text, not only at its end: code 26 becomes "10"
    // between A and B.
    EXPECT_EQ(DecodeDesignator("A" + Code(26) + "B"), "A10B");
}

TEST(TextHelpers, EndsWith)
{
    EXPECT_TRUE(EndsWith("6SN7GT", "GT"));
    EXPECT_TRUE(EndsWith("x", ""));
    EXPECT_FALSE(EndsWith("T", "GT"));
    EXPECT_FALSE(EndsWith("6SN7gt", "GT"));
}

TEST(TextHelpers, SearchKeyKeepsUpperCasedLettersAndDigits)
{
    EXPECT_EQ(SearchKey("6SN7-GTB"), "6SN7GTB");
    EXPECT_EQ(SearchKey("6sn7 gtb"), "6SN7GTB");
    EXPECT_EQ(SearchKey("CV4004 (RAF)"), "CV4004RAF");
    EXPECT_EQ(SearchKey("-. ()"), "");
    // The two bytes of the accented letter are not ASCII and are dropped, leaving only the "A".
    EXPECT_EQ(SearchKey("\xC3\xA9" "a"), "A");
}

// The filter refuses a key holding anything but key characters, so every
// key SearchKey makes must consist of them, and nothing else may count.
TEST(TextHelpers, KeyCharactersAreWhatSearchKeyKeeps)
{
    // All 256 byte values are tried: lower-case letters come out upper-cased, and every other byte
    // outside digits and capitals is dropped.
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        const bool digit = code >= '0' && code <= '9';
        const bool capital = code >= 'A' && code <= 'Z';
        const bool small = code >= 'a' && code <= 'z';
        EXPECT_EQ(IsKeyChar(c), digit || capital) << code;
        const std::string key = SearchKey(std::string(1, c));
        EXPECT_EQ(key, digit || capital || small ? std::string(1, UpperAscii(c)) : std::string()) << code;
        for (char k : key)
            EXPECT_TRUE(IsKeyChar(k)) << code;
    }
}

TEST(TextHelpers, ParseValueReadsTheLeadingNumber)
{
    const std::pair<const char*, double> cases[] = {
        {"6.3", 6.3},   {"1,000 V", 1000}, {"250V max", 250}, {"6.3/12.6", 6.3}, {"250-300", 0},
        {"-1.5", -1.5}, {".5", 0.5},       {"n/a", 0},        {"6,3", 63},       {"", 0},
        {"+", 0},       {"1.2.3", 0},      {"5-10", 0},       {"5.", 5},         {"+2", 2},
        {"-", 0},       {".", 0},          {"1 000", 1000},   {"0.001", 0.001},  {"12e3", 12},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(ParseValue(text), value) << '"' << text << '"';
}

TEST(TextHelpers, PinLabels)
{
    // Indices 0 and 1 are the top caps; any index n from 2 up is pin n - 1.
    EXPECT_EQ(PinLabel(0), "TC1");
    EXPECT_EQ(PinLabel(1), "TC2");
    EXPECT_EQ(PinLabel(2), "1");
    EXPECT_EQ(PinLabel(13), "12");
}

TEST(TextHelpers, GeneralFormatAndMu)
{
    const std::pair<long double, const char*> numbers[] = {
        {25.0L, "25"},          {16.94L, "16.94"},          {0.00001L, "0.00001"},   {0.000001L, "1E-6"},
        {1.5e-7L, "1.5E-7"},    {123456789012345.0L, "123456789012345"},            {1e15L, "1E15"},
        {-2.5L, "-2.5"},        {1.0L / 3.0L, "0.333333333333333"},                  {100.0L, "100"},
        {2.0L / 3.0L, "0.666666666666667"},
    };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(FormatGeneral(value), text) << text;

    // The results equal the product of the two values divided by 1000: 7700 × 2.2 = 16940 gives
    // 16.94, and 62500 × 1.6 = 100000 gives 100.
    EXPECT_EQ(MuText("7,700", "2.2"), "16.94");
    EXPECT_EQ(MuText("7700", "2.2"), "16.94");
    EXPECT_EQ(MuText("10000", "2.5"), "25");
    EXPECT_EQ(MuText("62500", "1.6"), "100");
    // A zero or an unreadable value gives an empty text instead of a number.
    EXPECT_EQ(MuText("0", "2.2"), "");
    EXPECT_EQ(MuText("n/a", "2.2"), "");
    EXPECT_EQ(MuText("", ""), "");
}

TEST(TextHelpers, TheTextRuleNamesTheFirstFault)
{
    struct TCase {
        std::string Text;
        TTextFault Fault;
        unsigned char Offender;
    };
    // Only the first offending byte is reported; a text that is too long reports 0 as its
    // offender, and space and ~ pass.
    const TCase cases[] = {
        {"", TTextFault::None, 0},
        {std::string(255, 'x'), TTextFault::None, 0},
        {std::string(256, 'x'), TTextFault::TooLong, 0},
        {"Anode \xC3\xA9", TTextFault::NotAscii, 0xC3},
        {"two\nlines", TTextFault::Control, '\n'},
        {"tab\there", TTextFault::Control, '\t'},
        {"del\x7F", TTextFault::Control, 0x7F},
        {"~ and space are fine", TTextFault::None, 0},
    };
    for (const auto& c : cases) {
        const auto check = CheckPackText(c.Text);
        EXPECT_EQ(check.Fault, c.Fault) << c.Text;
        EXPECT_EQ(check.Offender, c.Offender) << c.Text;
    }
}

TEST(TextHelpers, CaseFoldingTouchesOnlyAsciiLetters)
{
    // The neighbours of the letter ranges, @ ` and {, stay as they are, and so do the non-ASCII
    // bytes.
    EXPECT_EQ(LowerAscii("ECC83-Gt [\xC3\x89]"), "ecc83-gt [\xC3\x89]");
    EXPECT_EQ(UpperAscii("6sn7gt @`{"), "6SN7GT @`{");
}

TEST(TextHelpers, OnlyWebSchemesGoToTheBrowser)
{
    // Scheme matching ignores case; http, https and ftp are accepted, while file, javascript and
    // an address without a scheme are refused.
    const std::pair<std::string, bool> cases[] = {
        {"http://example.org/a.pdf", true}, {"HTTPS://example.org/", true}, {"ftp://example.org/x", true},
        {"file:///etc/passwd", false},      {"javascript://x", false},      {"/usr/bin/xterm", false},
        {"example.org/a.pdf", false},       {"", false},
    };
    for (const auto& [address, openable] : cases)
        EXPECT_EQ(IsBrowserScheme(AddressScheme(address)), openable) << address;
}

TEST(TextHelpers, EveryHeadingHasItsUnit)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Vh", "V"},     {"Va", "V"},     {"VaMax", "V"},   {"VhkMax", "V"},  {"RMSin", "V"},   {"Ih", "A"},
        {"Ia", "mA"},    {"IkMax", "mA"}, {"IRect", "mA"},  {"PaMax", "W"},   {"Pout", "W"},    {"Cgk", "pF"},
        {"Cga", "pF"},   {"Cout", "uF"},  {"Ra", "ohm"},    {"RSer", "ohm"},  {"S", "mA/V"},    {"THD", "%"},
        // Texts and the computed Mu have none; nor a heading in another case.
        {"Class", ""},   {"Notes", ""},   {"Mu", ""},       {"vh", ""},       {"", ""},         {"V", ""},
    };
    for (const auto& [heading, unit] : cases)
        EXPECT_EQ(HeadingUnit(heading), unit) << heading;
}

// The units table of data/README.md, the one the keyers read, says the same.
TEST(TextHelpers, HeadingUnitsAgreeWithTheDataReadme)
{
    std::ifstream readme(RUZEDO_SOURCE_DIR "/data/README.md");
    ASSERT_TRUE(readme) << "data/README.md";
    std::string line;
    int headings = 0;
    while (std::getline(readme, line)) {
        // "| Vh, Va, ... | V | Ih, Ia, ... | mA (Ih in A) |"
        if (line.rfind("| Vh,", 0) != 0 && line.rfind("| PaMax", 0) != 0 && line.rfind("| Ra,", 0) != 0 &&
            line.rfind("| THD", 0) != 0)
            continue;
        std::vector<std::string> cells;
        // Dropping the leading bar and splitting on the others gives the cells, each trimmed of
        // spaces on both sides.
        std::stringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');)
            cells.push_back(cell.substr(cell.find_first_not_of(' '), cell.find_last_not_of(' ') - cell.find_first_not_of(' ') + 1));
        // Cells pair up as a cell of names and then its unit.
        for (std::size_t pair = 0; pair + 1 < cells.size(); pair += 2) {
            std::string unit = cells[pair + 1];
            std::string exceptFor, exceptUnit; // "mA (Ih in A)"
            if (const auto open = unit.find(" ("); open != std::string::npos) {
                std::stringstream note(unit.substr(open + 2));
                std::string in;
                // A note such as "(Ih in A)" yields the exception "Ih" and the unit "A)"; the
                // closing bracket is then dropped.
                note >> exceptFor >> in >> exceptUnit;
                exceptUnit.pop_back(); // ")"
                unit.resize(open);
            }
            // A unit cell reading "text" stands for headings that have no unit.
            if (unit == "text")
                unit.clear();
            std::stringstream names(cells[pair]);
            for (std::string name; std::getline(names, name, ',');) {
                name.erase(0, name.find_first_not_of(' '));
                EXPECT_EQ(HeadingUnit(name), name == exceptFor ? exceptUnit : unit) << name;
                ++headings;
            }
        }
    }
    // At least 26 headings must have been checked, so rows that go missing from the README also
    // fail the test.
    EXPECT_GE(headings, 26);
}
