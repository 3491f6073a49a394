// SPDX-License-Identifier: GPL-3.0-or-later
// The tubepack verbs on a pack with an extension: verify and dump add the
// extension's lines and change nothing else, show adds the rows' origins;
// on a pack without one their output stays as it was.
#include "PackFixtures.h"
#include "TempFiles.h"
#include "ToolRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using fixtures::Invoke;
using nlohmann::json;

namespace {

// Splits on newlines with getline, which drops each "\n", so output ending in a newline gives no
// empty last element and empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Builds every pack once for the whole suite, so the tests only read shared files. Each pack is
// SmallSource with one kind of extension data added, except models.pack, so most tests can compare
// output against plain.pack.
class ExtensionTool : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory lives until TearDownTestSuite resets the pointer, so every pack written
        // here stays readable by every test.
        Dir = std::make_unique<fixtures::TTempDir>("tubepack-extension");
        fixtures::WritePackFile(*Dir, "plain.pack", fixtures::SmallSource());
        auto source = fixtures::SmallSource();
        // Only two ratings rows and one short-data row get an origin; every other row keeps an
        // empty one, which show reports as "".
        source.Ratings[0].Origin = "maker's data sheet, keyed twice"; // ECC83, VaMax 300
        source.Ratings[1].Origin = "1981 handbook, p. 140";           // 6L6-GT
        source.ShortData[1].Origin = "tester setting";                // 0A2
        fixtures::WritePackFile(*Dir, "origins.pack", source);
        auto drawn = fixtures::SmallSource();
        // One drawn base and one basing on it give five distinct texts: B9A, gap, 9A, Anode and a.
        // The two empty pin labels are not counted, which matches the 70 bytes expected by
        // VerifyCountsThePictureSources.
        drawn.PictureSources.Bases["B9A"] = {"B9A", "gap", 9};
        drawn.PictureSources.DrawnBases = {"B9A"};
        drawn.PictureSources.Basings["9A"] = {"9A", "B9A", {"", "", "Anode"}};
        drawn.PictureSources.Abbreviations = {{"Anode", "a"}};
        fixtures::WritePackFile(*Dir, "pictures.pack", drawn);
        auto pins = fixtures::SmallSource();
        // Gives ECC83, 0A2 and the rest different pin origins, so the section holds exactly three
        // distinct texts.
        for (auto& d : pins.Designators)
            d.PinOrigin = d.Text == "ECC83" ? "maker's data sheet" : d.Text == "0A2" ? "" : "tester's pin table";
        // Overrides 0A2's empty origin. Since 0A2 has no basing, show still prints a null basing
        // for it and pinout fails, as the pin-origins test expects.
        pins.Designators[5].PinOrigin = "said of a tube without a basing"; // 0A2
        fixtures::WritePackFile(*Dir, "pins.pack", pins);
        fixtures::WritePackFile(*Dir, "models.pack", fixtures::CurvesSource());
    }
    static void TearDownTestSuite() { Dir.reset(); }
    static std::string Path(const std::string& name) { return Dir->File(name); }
    static std::unique_ptr<fixtures::TTempDir> Dir;
};
// The static member needs this out-of-class definition; it stays empty until SetUpTestSuite runs.
std::unique_ptr<fixtures::TTempDir> ExtensionTool::Dir;

} // namespace

TEST_F(ExtensionTool, VerifyAddsTheVersionAndSections)
{
    // The plain pack's verify output is the baseline, and the extension's lines must be appended
    // after it unchanged.
    const auto plain = Invoke({"verify", Path("plain.pack")});
    const auto origins = Invoke({"verify", Path("origins.pack")});
    ASSERT_EQ(origins.Status, 0) << origins.Err;
    EXPECT_EQ(plain.Out.find("extension"), std::string::npos);
    // 3 texts of 31, 21 and 14 characters with their lengths (69 bytes), the
    // text count, index width and row counts (11), 5 rows of 2-bit indexes (2).
    EXPECT_EQ(origins.Out, plain.Out + "extension version 2\nextension section origins 82 bytes\norigins 3 texts\n");
}

TEST_F(ExtensionTool, VerifyCountsThePictureSources)
{
    const auto plain = Invoke({"verify", Path("plain.pack")});
    const auto pictures = Invoke({"verify", Path("pictures.pack")});
    ASSERT_EQ(pictures.Status, 0) << pictures.Err;
    // 5 texts (B9A, gap, 9A, Anode, a: 14 characters and 5 lengths) and their
    // count (2); the base (7), its count (2); the basing (32), its count (2);
    // the abbreviation (4) and its count (2).
    EXPECT_EQ(pictures.Out, plain.Out + "extension version 2\nextension section picture-sources 70 bytes\n"
                                        "picture sources 1 bases, 1 basings drawn\n");
}

TEST_F(ExtensionTool, PinOriginsAreCountedShownAndPrintedUnderThePinout)
{
    const auto plain = Invoke({"verify", Path("plain.pack")});
    const auto pins = Invoke({"verify", Path("pins.pack")});
    ASSERT_EQ(pins.Status, 0) << pins.Err;
    // 3 texts of 18, 18 and 31 characters with their lengths (70 bytes) and
    // their count (2), the index width (1), the row count (4), 9 rows of
    // 2-bit indexes (3).
    EXPECT_EQ(pins.Out, plain.Out + "extension version 2\nextension section pin-origins 80 bytes\n"
                                    "pin origins 3 texts, 9 designators\n");

    // show: the basing says where its pins come from; the rest is as before.
    auto ecc83 = json::parse(Invoke({"show", Path("pins.pack"), "ECC83"}).Out);
    // Worked check: removing the one added key must leave exactly the plain pack's JSON, proving
    // origin is the only difference.
    EXPECT_EQ(ecc83["basing"]["origin"], "maker's data sheet");
    ecc83["basing"].erase("origin");
    EXPECT_EQ(ecc83, json::parse(Invoke({"show", Path("plain.pack"), "ECC83"}).Out));
    EXPECT_FALSE(json::parse(Invoke({"show", Path("plain.pack"), "6L6-GT"}).Out)["basing"].contains("origin"));
    // 0A2 was given a pin origin, but with no basing there is nothing to attach it to.
    EXPECT_TRUE(json::parse(Invoke({"show", Path("pins.pack"), "0A2"}).Out)["basing"].is_null());

    // pinout: the line after the list, only where the pack says it.
    const auto list = Invoke({"pinout", Path("plain.pack"), "6L6-GT"});
    const auto withOrigin = Invoke({"pinout", Path("pins.pack"), "6L6-GT"});
    ASSERT_EQ(withOrigin.Status, 0) << withOrigin.Err;
    // The origin line comes only after the unchanged pin list. 6L6-GT falls in the "rest" branch,
    // so it gets the tester's table.
    EXPECT_EQ(withOrigin.Out, list.Out + "Pins: tester's pin table\n");
    const auto none = Invoke({"pinout", Path("pins.pack"), "0A2"});
    // A tube without a basing has no pinout, so the verb fails with status 1 and prints nothing to
    // stdout.
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Out, "");
}

TEST_F(ExtensionTool, DumpAddsTheExtensionAfterEveryTable)
{
    const auto plain = Lines(Invoke({"dump", Path("plain.pack")}).Out);
    const auto origins = Lines(Invoke({"dump", Path("origins.pack")}).Out);
    ASSERT_GT(origins.size(), plain.size());
    // Only the header's checksum differs in the lines both have.
    auto header = json::parse(origins[0]), plainHeader = json::parse(plain[0]);
    // The checksum covers the whole file, so appending the extension must change it even though
    // the other header fields stay equal.
    EXPECT_NE(header["checksum"], plainHeader["checksum"]);
    header.erase("checksum");
    plainHeader.erase("checksum");
    EXPECT_EQ(header, plainHeader);
    for (std::size_t i = 1; i < plain.size(); ++i)
        EXPECT_EQ(origins[i], plain[i]) << "line " << i;

    std::vector<json> added;
    for (std::size_t i = plain.size(); i < origins.size(); ++i)
        added.push_back(json::parse(origins[i]));
    // One extension line, three origin-texts lines (one per distinct text) and three row lines
    // (two ratings rows and one short-data row).
    ASSERT_EQ(added.size(), 1u + 3u + 3u);
    EXPECT_EQ(added[0]["table"], "extension");
    EXPECT_EQ(added[0]["version"], 2);
    // The extension starts exactly where the plain pack ends, so it is appended after the existing
    // bytes.
    EXPECT_EQ(added[0]["start"], std::filesystem::file_size(Path("plain.pack")));
    ASSERT_EQ(added[0]["sections"].size(), 1u);
    EXPECT_EQ(added[0]["sections"][0]["name"], "origins");
    EXPECT_EQ(added[0]["sections"][0]["length"], 82);
    EXPECT_EQ(added[1], json({{"table", "origin-texts"}, {"index", 1}, {"text", "1981 handbook, p. 140"}}));
    int ratings = 0, shorts = 0;
    for (const auto& j : added) {
        // Comparing a json value to a string gives a bool, which adds 0 or 1 to the count.
        ratings += j["table"] == "ratings-origins";
        shorts += j["table"] == "shortdata-origins";
    }
    EXPECT_EQ(ratings, 2);
    EXPECT_EQ(shorts, 1);
}

TEST_F(ExtensionTool, VerifyCountsAndDumpListsTheModels)
{
    const auto verify = Invoke({"verify", Path("models.pack")});
    ASSERT_EQ(verify.Status, 0) << verify.Err;
    // Only the presence of the models section and its type count is checked, not its byte length.
    EXPECT_NE(verify.Out.find("\nextension section models "), std::string::npos) << verify.Out;
    EXPECT_NE(verify.Out.find("\nmodels 3 types\n"), std::string::npos) << verify.Out;
    std::vector<json> models;
    for (const auto& line : Lines(Invoke({"dump", Path("models.pack")}).Out))
        if (auto j = json::parse(line); j["table"] == "models")
            models.push_back(j);
    ASSERT_EQ(models.size(), 3u);
    // The third models line is compared whole, so any field added to or dropped from the dump line
    // fails this test.
    EXPECT_EQ(models[2], json({{"table", "models"},
                               {"designator", "ECC83"},
                               {"section", ""},
                               {"family", "koren-triode"},
                               {"origin_kind", "published"},
                               {"pentode", false},
                               {"parameters", {{"mu", 100}, {"ex", 1.4}, {"kg1", 1060}, {"kp", 600}, {"kvb", 300}}},
                               {"worst_error_pct", 8},
                               {"points", 1},
                               {"origin", "Published Koren parameters (test library, 12AX7)"}}));
}

TEST_F(ExtensionTool, ShowAddsTheOriginsOnlyWhenThePackHasThem)
{
    const auto plain = json::parse(Invoke({"show", Path("plain.pack"), "ECC83"}).Out);
    EXPECT_FALSE(plain["ratings"].contains("origins"));
    EXPECT_FALSE(plain["shortdata"].contains("origins"));

    auto ecc83 = json::parse(Invoke({"show", Path("origins.pack"), "ECC83"}).Out);
    // The rows in the order the tab lists them: the one without Vh first.
    EXPECT_EQ(ecc83["ratings"]["origins"], json({"", "maker's data sheet, keyed twice"}));
    // ECC83 has one short-data row, and it carries no origin, so its entry is "".
    EXPECT_EQ(ecc83["shortdata"]["origins"], json({""}));
    ecc83["ratings"].erase("origins");
    ecc83["shortdata"].erase("origins");
    // With both origins arrays erased, the JSON must equal the plain pack's.
    EXPECT_EQ(ecc83, plain) << "the rest is as without origins";

    const auto a2 = json::parse(Invoke({"show", Path("origins.pack"), "0A2"}).Out);
    EXPECT_EQ(a2["shortdata"]["origins"], json({"tester setting"}));
    // 0A2 has no ratings rows, but the key is still present as an empty array because this pack
    // has the extension.
    EXPECT_EQ(a2["ratings"]["origins"], json::array());
}

TEST_F(ExtensionTool, ADamagedExtensionIsReported)
{
    auto bytes = packwriter::ReadFileBytes(Path("origins.pack"));
    // The origins section is the last thing in the file, so flipping the last byte's low bit
    // damages only that section.
    bytes[bytes.size() - 1] ^= 0x01; // inside the origins section
    // Resealing fixes the whole-pack checksum, so verify gets past it and reaches the extension's
    // own per-section checksum, which then reports the damage.
    fixtures::Reseal(bytes);
    packwriter::WriteFileBytes(Path("damaged.pack"), bytes);
    const auto r = Invoke({"verify", Path("damaged.pack")});
    EXPECT_EQ(r.Status, 1);
    // The message names the section by its 1-based position and its identifier.
    EXPECT_EQ(r.Err, "tubepack: Data pack damaged in section \"Extension\": extension section 1 (identifier 1) fails "
                     "its checksum\n");
}
