// SPDX-License-Identifier: GPL-3.0-or-later
// The pack's extension: written only when it holds something, invisible to
// a reader of the header's sections, read back row by row, and refused
// with a message when damaged; the sources' origin column that fills it.
#include "PackFixtures.h"
#include "TempFiles.h"

#include "packwriter/Sources.h"
#include "tubeview/core/TubedataCore.h"

#include "datapack/Declares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace datapack;
using fixtures::GetInt32;
using fixtures::SetInt32;

namespace {

// Texts used for origins. Sheet is given to one rating row and one short-data row, so the writer
// must store it once.
constexpr const char* Sheet = "maker's data sheet, keyed twice";
constexpr const char* Handbook = "1981 handbook, p. 140";
constexpr const char* Tester = "tester setting";

// The small source with an origin on most rows; one text is used twice.
packwriter::TPackSource OriginSource()
{
    // Rating row 2 (VaMax 330) keeps no origin, so a row without one sits among rows that have
    // one.
    auto s = fixtures::SmallSource();
    s.Ratings[0].Origin = Sheet;    // ECC83, VaMax 300
    s.Ratings[1].Origin = Handbook; // 6L6-GT, VaMax 360
    s.ShortData[0].Origin = Sheet;  // ECC83, Va 250
    s.ShortData[1].Origin = Tester; // 0A2, Va 150
    return s;
}

// Where the compressed bitmap section, the last one, ends.
std::size_t PlainEnd(const std::vector<std::uint8_t>& pack)
{
    // The 32-bit value at byte 52 of the header is where the picture store starts. The store gives
    // its own size 2 bytes in, after a 16-bit count, as Store in the bitmap tests writes it. The
    // two added together give the end of the plain pack.
    const auto bitmapData = std::size_t(GetInt32(pack, 52));
    return bitmapData + std::size_t(GetInt32(pack, bitmapData + 2));
}

// Everything the tables hold, as text, to compare two loads.
std::string Contents(const TDatabase& db)
{
    // Flattens every table into text, so two loads can be compared with one equality.
    std::ostringstream out;
    const auto& t = *db.Tables;
    for (std::int32_t r = 0; r < t.Designators.Count; ++r)
        out << t.Designators.DesignatorText(r) << "|" << t.Designators.BasingName(r) << "\n";
    for (std::int32_t i = 0; i < t.Basings.Count; ++i)
        out << t.Basings.Name(i) << "|" << t.Basings.BaseName(i) << "|" << t.Basings.Description(i) << "\n";
    for (const auto& s : t.Substitutes.Items)
        out << s.First << "," << s.Second << "," << int(s.Kind) << "\n";
    for (const auto& row : t.Ratings.Rows) {
        for (auto v : row)
            out << v << ",";
        out << "\n";
    }
    for (const auto& row : t.ShortData.Rows) {
        for (auto v : row)
            out << v << ",";
        out << "\n";
    }
    for (std::int32_t r = 0; r < t.Sites.Count; ++r)
        out << t.Sites.SiteName(std::uint8_t(r)) << "\n";
    for (const auto& s : t.Sheets.Items)
        out << s.DesString << "," << int(s.Site) << "," << db.MiscStrings.ExpandString(s.UrlStr) << "\n";
    out << db.BitmapIndex.size() << " codes, " << db.BitmapData.size() << " bytes of pictures\n";
    // The picture bytes are appended raw, so any difference in them shows up too.
    out << std::string(db.BitmapData.begin(), db.BitmapData.end());
    return out.str();
}

// ---- a hand-made extension, independent of the writer ----------------------

using TSectionBytes = std::pair<std::uint32_t, std::vector<std::uint8_t>>;

// A 12-byte header (8 bytes of magic, version, section count), then 16 bytes per section
// (identifier, offset, length, checksum of its bytes), then a checksum of header and table, then
// the section bodies in order. Offsets count from the block's first byte. Version 2 is the default
// because the reader takes only that one.
std::vector<std::uint8_t> Block(const std::vector<TSectionBytes>& sections, std::uint16_t version = 2)
{
    fixtures::TRaw raw;
    raw.Text("RZDO-EXT").UInt16(version).UInt16(std::uint16_t(sections.size()));
    // The first body starts after the header, the table and its checksum. With one section that is
    // 12 + 16 + 4 = 32.
    std::int32_t offset = std::int32_t(12 + 16 * sections.size() + 4);
    for (const auto& [id, bytes] : sections) {
        raw.Int32(std::int32_t(id)).Int32(offset).Int32(std::int32_t(bytes.size()));
        raw.Int32(std::int32_t(ExtensionChecksum(bytes)));
        offset += std::int32_t(bytes.size());
    }
    // Taken over everything written so far, which is the header and table but not the bodies.
    raw.Int32(std::int32_t(ExtensionChecksum(raw.Bytes)));
    for (const auto& s : sections)
        raw.Bytes.insert(raw.Bytes.end(), s.second.begin(), s.second.end());
    return raw.Bytes;
}

// An origins section for the small pack (3 rating rows, 2 short-data rows):
// the given texts, index width and one index per row.
std::vector<std::uint8_t> Origins(const std::vector<std::string>& texts, unsigned width,
                                  const std::vector<std::uint32_t>& indexes, std::int32_t ratings = 3,
                                  std::int32_t shorts = 2)
{
    // Layout: a 16-bit count of texts, each text as a length byte and its characters, the index
    // width in bits, the rating and short-data row counts, then one index per row packed at that
    // width. Index 0 means no origin and 1 the first text.
    fixtures::TRaw raw;
    raw.UInt16(std::uint16_t(texts.size()));
    for (const auto& t : texts)
        raw.Byte(std::uint8_t(t.size())).Text(t);
    raw.Byte(std::uint8_t(width)).Int32(ratings).Int32(shorts);
    for (auto i : indexes)
        raw.Bits(i, width);
    return raw.Bytes;
}

// The small pack without an extension, with this one appended and sealed.
std::vector<std::uint8_t> WithBlock(const std::vector<std::uint8_t>& block)
{
    // Reseal puts the pack's own checksum right after the bytes are appended, so only the
    // extension's checks can fail.
    auto pack = packwriter::WritePack(fixtures::SmallSource());
    pack.insert(pack.end(), block.begin(), block.end());
    fixtures::Reseal(pack);
    return pack;
}

// A good origins section: rating row 0 and short-data row 1 say "tester setting".
std::vector<std::uint8_t> GoodOrigins()
{
    // Rating rows 0-2, then short-data rows 0-1: 1, 0, 0 and 0, 1. The whole section is 2 + 1 + 14
    // + 1 + 4 + 4 + 1 = 27 bytes.
    return Origins({Tester}, 1, {1, 0, 0, 0, 1});
}

// A pin origins section for the small pack (9 designator rows): the given
// texts, index width and one index per row.
std::vector<std::uint8_t> PinOrigins(const std::vector<std::string>& texts, unsigned width,
                                     const std::vector<std::uint32_t>& indexes, std::int32_t rows = 9)
{
    // The same layout as Origins, with a single designator row count in place of the two.
    fixtures::TRaw raw;
    raw.UInt16(std::uint16_t(texts.size()));
    for (const auto& t : texts)
        raw.Byte(std::uint8_t(t.size())).Text(t);
    raw.Byte(std::uint8_t(width)).Int32(rows);
    for (auto i : indexes)
        raw.Bits(i, width);
    return raw.Bytes;
}

// A good pin origins section: the first designator row says "tester's pin table".
constexpr const char* PinTable = "tester's pin table";
std::vector<std::uint8_t> GoodPinOrigins()
{
    // Nine rows at width 1 take 9 bits and so 2 bytes of indexes.
    return PinOrigins({PinTable}, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0});
}

// A picture sources section made by hand: the texts, then bases (name,
// layout, pins, drawn mark), basings (name, base number, pin 1's function;
// the other pins empty) and abbreviations (function, label), each text by
// its number (0: empty).
struct TRawBase {
    // Name and Layout are text numbers, Pins is a plain count, and Drawn is a mark that the reader
    // takes only as 0 or 1.
    std::uint16_t Name, Layout, Pins;
    std::uint8_t Drawn;
};
struct TRawBasing {
    // Name and Pin1 are text numbers. Base is the 0-based position of a base in this section,
    // although the reader's message counts bases from 1.
    std::uint16_t Name, Base, Pin1;
};
std::vector<std::uint8_t> PictureSection(const std::vector<std::string>& texts, const std::vector<TRawBase>& bases,
                                         const std::vector<TRawBasing>& basings,
                                         const std::vector<std::pair<std::uint16_t, std::uint16_t>>& abbreviations)
{
    fixtures::TRaw raw;
    raw.UInt16(std::uint16_t(texts.size()));
    for (const auto& t : texts)
        raw.Byte(std::uint8_t(t.size())).Text(t);
    raw.UInt16(std::uint16_t(bases.size()));
    for (const auto& b : bases)
        raw.UInt16(b.Name).UInt16(b.Layout).UInt16(b.Pins).Byte(b.Drawn);
    raw.UInt16(std::uint16_t(basings.size()));
    for (const auto& b : basings) {
        // A basing holds 14 pin texts after its name and base. Pin1 goes to the third of them,
        // which the reader returns as Pins[2]. All the others are 0.
        raw.UInt16(b.Name).UInt16(b.Base).UInt16(0).UInt16(0).UInt16(b.Pin1);
        for (int pin = 2; pin <= 12; ++pin)
            raw.UInt16(0);
    }
    raw.UInt16(std::uint16_t(abbreviations.size()));
    // Each abbreviation is a pair of text numbers: the function, then its label.
    for (const auto& [function, label] : abbreviations)
        raw.UInt16(function).UInt16(label);
    return raw.Bytes;
}

// Text numbers 1 to 5, in this order.
const std::vector<std::string> PictureTexts = {"B9A", "gap", "9A", "Anode", "a"};

// The row of a designator in the small pack's table.
std::uint16_t SmallRowOf(const std::string& designator)
{
    // Writes and loads the whole small pack on every call to find the row, and throws if the
    // designator is missing. TRawModel's default designator calls it, so each default model does
    // this once.
    const auto db = fixtures::Load(packwriter::WritePack(fixtures::SmallSource()));
    for (std::int32_t row = 0; row < db->Designators().Count; ++row)
        if (db->Designators().DesignatorText(row) == designator)
            return std::uint16_t(row);
    throw std::runtime_error("no designator " + designator);
}

// A models section made by hand for the small pack: the texts "published"
// and "our fit", then one model of ECC83 whose fields are given (mu = 100
// alone among the parameters unless the mask says otherwise; each set bit
// takes the same 8 bytes of mu, as float64 parameters: kind bit 5).
struct TRawModel {
    // Origin 1 is the text "published".
    std::uint16_t Designator = SmallRowOf("ECC83"), Origin = 1;
    // Kind packs the family in bits 0-1, the origin kind in bits 2-3, float64 parameters in bit 5
    // and the section in bits 6-7. So 0x23 has family 3, 0x2C origin kind 3 and 0xE0 section 3.
    // Mask has one bit per parameter present, and 1 means mu alone.
    std::uint8_t Kind = 0x20, Mask = 1;
    double Mu = 100;
    // The worst error, read by the other tests as hundredths of a percent, so 800 is 8 %.
    std::uint16_t Worst = 800;
    std::uint8_t Points = 1;
};
std::vector<std::uint8_t> ModelSection(const TRawModel& m, std::uint16_t count = 1)
{
    fixtures::TRaw raw;
    const std::vector<std::string> texts{"published", "our fit"};
    raw.UInt16(std::uint16_t(texts.size()));
    for (const auto& t : texts)
        raw.Byte(std::uint8_t(t.size())).Text(t);
    raw.UInt16(count);
    // One model record: designator row, kind, origin text, mask, then 8 bytes per set mask bit,
    // then the worst error and the point count. With one parameter the section is 20 + 2 + 6 + 8 +
    // 3 = 39 bytes.
    raw.UInt16(m.Designator).Byte(m.Kind).UInt16(m.Origin).Byte(m.Mask);
    std::uint64_t mu;
    // Copies the double's bit pattern so that it can be written as two 32-bit halves, low half
    // first.
    std::memcpy(&mu, &m.Mu, 8);
    for (int b = 0; b < 8; ++b)
        if (m.Mask & (1u << b))
            raw.Int32(std::int32_t(std::uint32_t(mu))).Int32(std::int32_t(std::uint32_t(mu >> 32)));
    raw.UInt16(m.Worst).Byte(m.Points);
    return raw.Bytes;
}

// B9A drawn, the diagram 9A on it with an anode at pin 1, labelled a.
std::vector<std::uint8_t> GoodPictures()
{
    // Base: name "B9A", layout "gap", 9 pins, drawn. Basing: "9A" on base 0 with "Anode" at its
    // third pin. Abbreviation: "Anode" to "a".
    return PictureSection(PictureTexts, {{1, 2, 9, 1}}, {{3, 0, 4}}, {{4, 5}});
}

} // namespace

// An empty origin counts as none. The pack then has no extension, ends exactly at the picture
// store, and matches a pack written from sources that set no origin at all.
TEST(PackExtension, PacksWithoutOriginsEndWithTheirLastSection)
{
    auto source = fixtures::SmallSource();
    source.Ratings[0].Origin = "";
    const auto pack = packwriter::WritePack(source);
    EXPECT_EQ(pack.size(), PlainEnd(pack));
    EXPECT_EQ(pack, packwriter::WritePack(fixtures::SmallSource()));
    const auto db = fixtures::Load(pack);
    EXPECT_FALSE(db->Extension.Present);
    EXPECT_FALSE(db->Extension.HasOrigins());
    // A missing extension reads as an empty origin for every row rather than failing.
    EXPECT_EQ(db->Extension.RatingOrigin(0), "");
}

// Adding an extension changes only the pack checksum in the first 4 bytes and adds bytes at the
// end. Every section before it is byte for byte the same.
TEST(PackExtension, OnlyTheChecksumAndTheTailDiffer)
{
    const auto plain = packwriter::WritePack(fixtures::SmallSource());
    const auto extended = packwriter::WritePack(OriginSource());
    ASSERT_GT(extended.size(), plain.size());
    EXPECT_EQ(PlainEnd(extended), plain.size());
    EXPECT_NE(GetInt32(extended, 0), GetInt32(plain, 0));
    EXPECT_TRUE(std::equal(plain.begin() + 4, plain.end(), extended.begin() + 4));
    // Cut off and resealed, the extended pack is the plain one.
    std::vector<std::uint8_t> cut(extended.begin(), extended.begin() + std::ptrdiff_t(plain.size()));
    fixtures::Reseal(cut);
    EXPECT_EQ(cut, plain);
}

// With TExtensionRead::Ignore, a pack with origins loads exactly like one without: the same 15
// status lines and the same tables. A reader that knows only the header's sections is therefore
// not disturbed.
TEST(PackExtension, TheHeaderSectionsAloneLoadAsWithoutIt)
{
    const auto plain = fixtures::TryLoad(packwriter::WritePack(fixtures::SmallSource()));
    fixtures::TLoadResult alone;
    alone.Db = std::make_unique<TDatabase>();
    // LoadDatabase fills tables that must already exist, so they are created first.
    alone.Db->CreateTables();
    LoadDatabase(
        *alone.Db, packwriter::WritePack(OriginSource()), [&](const std::string& s) { alone.Statuses.push_back(s); },
        [&](const std::string& e) { alone.Errors.push_back(e); }, alone.Failed, TExtensionRead::Ignore);
    ASSERT_FALSE(alone.Failed) << alone.Errors.front();
    EXPECT_EQ(alone.Statuses, plain.Statuses);
    EXPECT_EQ(alone.Statuses.size(), 15u);
    EXPECT_EQ(Contents(*alone.Db), Contents(*plain.Db));
    EXPECT_FALSE(alone.Db->Extension.Present);

    // Read with the extension, the tables are the same too.
    const auto full = fixtures::TryLoad(packwriter::WritePack(OriginSource()));
    ASSERT_FALSE(full.Failed);
    EXPECT_EQ(full.Statuses, plain.Statuses);
    EXPECT_EQ(Contents(*full.Db), Contents(*plain.Db));
}

// Origins are written per row and read back by row number. The rows are found by a value of their
// own, because the writer stores them in key order.
TEST(PackExtension, EveryRowReadsBackItsOrigin)
{
    const auto db = fixtures::Load(packwriter::WritePack(OriginSource()));
    const auto& ext = db->Extension;
    ASSERT_TRUE(ext.Present);
    EXPECT_EQ(ext.Version, 2);
    ASSERT_EQ(ext.Sections.size(), 1u);
    EXPECT_EQ(ExtensionSectionName(ext.Sections[0].Id), "origins");
    // Each text once, in the order the table's rows first use them (6L6-GT's
    // key comes before ECC83's).
    EXPECT_EQ(ext.OriginTexts, (std::vector<std::string>{Handbook, Sheet, Tester}));

    // Rows are stored by designator key, not in source order: find each by
    // its VaMax (ratings) or Va (short data).
    const std::map<std::string, std::string> byVaMax = {{"300", Sheet}, {"360", Handbook}, {"330", ""}};
    const auto& ratings = db->Ratings();
    ASSERT_EQ(ratings.Count, 3);
    for (std::int32_t r = 0; r < ratings.Count; ++r)
        EXPECT_EQ(ext.RatingOrigin(r), byVaMax.at(db->DataStrings.ExpandString(ratings.Rows[std::size_t(r)][3])))
            << "rating row " << r;
    const std::map<std::string, std::string> byVa = {{"250", Sheet}, {"150", Tester}};
    const auto& shorts = db->ShortData();
    ASSERT_EQ(shorts.Count, 2);
    for (std::int32_t r = 0; r < shorts.Count; ++r)
        EXPECT_EQ(ext.ShortDataOrigin(r), byVa.at(db->DataStrings.ExpandString(shorts.Rows[std::size_t(r)][2])))
            << "short-data row " << r;
    // A row number below 0 or past the table gives an empty text rather than failing.
    for (std::int32_t r : {-1, 3, 1000})
        EXPECT_EQ(ext.RatingOrigin(r), "") << r;
}

// Pin origins go into their own section, identifier 4, and come back per designator through the
// frame's core.
TEST(PackExtension, EveryTubeReadsBackWherePinsComeFrom)
{
    // Written: each designator keeps its own text, whatever the display
    // order of the table; a tube without one (or without a basing) says
    // nothing.
    auto source = fixtures::SmallSource();
    const std::map<std::string, std::string> given = {
        {"ECC83", "maker's data sheet"}, {"12AX7", PinTable}, {"6L6-GT", PinTable},
        {"CV4004 (RAF)", "as ECC83 (identical type), maker's data sheet"}, {"0A2", "stray text, no basing"}};
    for (auto& d : source.Designators)
        if (given.count(d.Text))
            d.PinOrigin = given.at(d.Text);
    const auto db = fixtures::Load(packwriter::WritePack(source));
    const auto& ext = db->Extension;
    ASSERT_EQ(ext.Sections.size(), 1u);
    EXPECT_EQ(ExtensionSectionName(ext.Sections[0].Id), "pin-origins");
    EXPECT_EQ(ext.Sections[0].Id, 4u);
    EXPECT_TRUE(ext.HasPinOrigins());
    EXPECT_FALSE(ext.HasOrigins());
    EXPECT_EQ(ext.PinOriginTexts.size(), 4u) << "each text once";
    ASSERT_EQ(ext.PinOriginIndex.size(), 9u);
    tubeview::TTubedataCore core(*db);
    for (const auto& d : source.Designators) {
        const auto pinout = core.Pinout(core.FindDesignator(d.Text));
        // Only a tube with a basing shows a pin origin.
        const std::string expected = pinout.HasBasing && given.count(d.Text) ? given.at(d.Text) : "";
        EXPECT_EQ(pinout.HasBasing ? pinout.PinOrigin : "", expected) << d.Text;
    }
    EXPECT_EQ(ext.PinOrigin(-1), "");
    EXPECT_EQ(ext.PinOrigin(9), "");

    // Hand-made, beside the other sections: the reader's view of the layout.
    const auto made = fixtures::Load(WithBlock(Block({{1, GoodOrigins()}, {4, GoodPinOrigins()}})));
    EXPECT_EQ(made->Extension.PinOrigin(0), PinTable);
    EXPECT_EQ(made->Extension.PinOrigin(1), "");
    EXPECT_EQ(made->Extension.RatingOrigin(0), Tester);

    // A writer refuses a text the pack cannot hold.
    source.Designators[0].PinOrigin = "two\nlines";
    EXPECT_EQ(fixtures::ErrorOf([&] { packwriter::WritePack(source); }),
              "The pin origin \"two\nlines\" holds the control character 10");
}

// A section with an identifier the reader does not know is skipped, but it is still listed with
// its identifier and length. The known section beside it is read normally.
TEST(PackExtension, UnknownSectionsAreSkipped)
{
    const auto db = fixtures::Load(WithBlock(Block({{77, {'l', 'a', 't', 'e', 'r'}}, {1, GoodOrigins()}})));
    const auto& ext = db->Extension;
    ASSERT_EQ(ext.Sections.size(), 2u);
    EXPECT_EQ(ext.Sections[0].Id, 77u);
    EXPECT_EQ(ExtensionSectionName(77), "");
    EXPECT_EQ(ext.Sections[0].Length, 5u);
    EXPECT_EQ(ext.RatingOrigin(0), Tester);
    EXPECT_EQ(ext.RatingOrigin(1), "");
    EXPECT_EQ(ext.ShortDataOrigin(1), Tester);

    // An extension of unknown sections only: loads, with no origins.
    const auto other = fixtures::Load(WithBlock(Block({{9, {1, 2, 3}}})));
    EXPECT_TRUE(other->Extension.Present);
    EXPECT_FALSE(other->Extension.HasOrigins());
}

// A hand-made picture sources section read back: the drawn bases, the basings with their pin
// texts, and the abbreviations.
TEST(PackExtension, PictureSourcesReadBack)
{
    // Hand-made: the reader's view of the layout.
    const auto db = fixtures::Load(WithBlock(Block({{1, GoodOrigins()}, {2, GoodPictures()}})));
    const auto& pictures = db->Extension.PictureSources;
    EXPECT_EQ(ExtensionSectionName(2), "picture-sources");
    EXPECT_EQ(db->Extension.RatingOrigin(0), Tester); // beside the origins
    ASSERT_NE(pictures.DrawnBase("B9A"), nullptr);
    EXPECT_EQ(pictures.DrawnBase("B9A")->Layout, "gap");
    EXPECT_EQ(pictures.DrawnBase("B9A")->Pins, 9);
    const auto* basing = pictures.DrawnBasing("9A");
    ASSERT_NE(basing, nullptr);
    EXPECT_EQ(basing->Base, "B9A");
    EXPECT_EQ(basing->Pins, (std::array<std::string, 14>{"", "", "Anode"}));
    // BaseOf finds a basing's base among the section's bases, and returns the same object that
    // DrawnBase returns.
    EXPECT_EQ(pictures.BaseOf(*basing), pictures.DrawnBase("B9A"));
    EXPECT_EQ(pictures.Abbreviations, (std::map<std::string, std::string>{{"Anode", "a"}}));
    // Bases and basings are looked up separately, so a name of one kind is not found as the other.
    EXPECT_EQ(pictures.DrawnBasing("B9A"), nullptr);
    EXPECT_EQ(pictures.DrawnBase("9A"), nullptr);

    // Written: what the writer is given comes back, a base that only lends
    // its pins to a diagram among them.
    auto source = fixtures::SmallSource();
    auto& given = source.PictureSources;
    given.Bases["B9A"] = {"B9A", "gap", 9};
    given.Bases["Octal"] = {"Octal", "key", 8};
    given.DrawnBases = {"B9A"};
    given.Basings["9A"] = {"9A", "B9A", {"Anode (1)", "", "Anode"}};
    given.Basings["8B"] = {"8B", "Octal", {"", "", "", "Heater", "Heater"}};
    given.Abbreviations = {{"Anode", "a"}, {"Anode (1)", "a'"}};
    const auto written = fixtures::Load(packwriter::WritePack(source));
    const auto& back = written->Extension.PictureSources;
    ASSERT_EQ(written->Extension.Sections.size(), 1u);
    EXPECT_EQ(ExtensionSectionName(written->Extension.Sections[0].Id), "picture-sources");
    EXPECT_EQ(back.DrawnBases, given.DrawnBases);
    ASSERT_EQ(back.Bases.size(), 2u);
    EXPECT_EQ(back.Bases.at("Octal").Layout, "key");
    EXPECT_EQ(back.Bases.at("Octal").Pins, 8);
    ASSERT_EQ(back.Basings.size(), 2u);
    EXPECT_EQ(back.Basings.at("9A").Pins, given.Basings["9A"].Pins);
    EXPECT_EQ(back.Basings.at("8B").Pins, given.Basings["8B"].Pins);
    EXPECT_EQ(back.BaseOf(back.Basings.at("8B"))->Name, "Octal");
    EXPECT_EQ(back.Abbreviations, given.Abbreviations);
}

// A tab in a pin function and a basing on a base the sources lack are both refused when writing.
TEST(PackExtension, WriterRefusesPictureSourcesThePackCannotHold)
{
    auto source = fixtures::SmallSource();
    source.PictureSources.Bases["B9A"] = {"B9A", "gap", 9};
    source.PictureSources.Basings["9A"] = {"9A", "B9A", {"", "", "Anode\tgrid"}};
    EXPECT_EQ(fixtures::ErrorOf([&] { packwriter::WritePack(source); }),
              "The pin function \"Anode\tgrid\" holds the control character 9");
    source.PictureSources.Basings["9A"] = {"9A", "B7G", {}};
    EXPECT_EQ(fixtures::ErrorOf([&] { packwriter::WritePack(source); }),
              "The basing \"9A\" of the picture sources has no name or an unknown base");
}

// Models come back in the designator table's order and equal what was given, field by field.
TEST(PackExtension, ModelsReadBackAsWritten)
{
    const auto source = fixtures::CurvesSource();
    const auto db = fixtures::Load(packwriter::WritePack(source));
    const auto& models = db->Extension.Models;
    ASSERT_EQ(models.size(), 3u);
    // In the designator table's order, whatever the source's.
    EXPECT_EQ(models[0].Designator, "6L6-GT");
    EXPECT_EQ(models[1].Designator, "6V6-G");
    EXPECT_EQ(models[2].Designator, "ECC83");
    for (const auto& back : models) {
        const auto& given = *std::find_if(source.Models.begin(), source.Models.end(),
                                          [&](const auto& m) { return m.Designator == back.Designator; });
        EXPECT_EQ(back.Section, given.Section);
        EXPECT_EQ(back.Family, given.Family);
        EXPECT_EQ(back.Origin, given.Origin);
        EXPECT_EQ(back.Pentode, given.Pentode);
        const double a[] = {back.Mu, back.Ex, back.Kg1, back.Kg2, back.Kp, back.Kvb, back.Vct, back.K};
        const double b[] = {given.Mu, given.Ex, given.Kg1, given.Kg2, given.Kp, given.Kvb, given.Vct, given.K};
        // Exact equality shows that values written in 32 bits were exactly representable there, so
        // nothing was rounded.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(a[i], b[i]) << back.Designator << " parameter " << i; // exactly, though float32
        EXPECT_EQ(back.WorstErrorPct, given.WorstErrorPct); // hundredths read back as their decimal: 12.3
        EXPECT_EQ(back.Points, given.Points);
        EXPECT_EQ(back.OriginText, given.OriginText);
    }
    ASSERT_EQ(db->Extension.Sections.size(), 1u);
    EXPECT_EQ(ExtensionSectionName(db->Extension.Sections[0].Id), "models");

    // A parameter of more digits than a float32 holds is kept whole too.
    auto precise = source;
    precise.Models[1].Kg1 = 1060.123456789;
    precise.Models[1].Vct = 1e-45;
    const auto wide = fixtures::Load(packwriter::WritePack(precise));
    EXPECT_EQ(wide->Extension.Models[2].Kg1, 1060.123456789);
    EXPECT_EQ(wide->Extension.Models[2].Vct, 1e-45);
    EXPECT_EQ(wide->Extension.Models[2].Mu, 100);
    EXPECT_EQ(wide->Extension.Sections[0].Length, db->Extension.Sections[0].Length + 5 * 4 + 8)
        << "ECC83's five parameters, now float64, and the sixth";
    // A reader of the header's sections alone loads the same tables.
    EXPECT_FALSE(fixtures::TryLoad(packwriter::WritePack(source)).Failed);
}

// Values that the section's fields cannot hold are refused when writing, each with its own
// message.
TEST(PackExtension, WriterRefusesModelsThePackCannotHold)
{
    auto unknown = fixtures::CurvesSource();
    unknown.Models[0].Designator = "6V6";
    EXPECT_EQ(fixtures::ErrorOf([&] { packwriter::WritePack(unknown); }),
              "A model names the unknown designator \"6V6\"");
    auto infinite = fixtures::CurvesSource();
    infinite.Models[1].Kg1 = std::numeric_limits<double>::infinity();
    EXPECT_EQ(fixtures::ErrorOf([&] { packwriter::WritePack(infinite); }),
              "The model of ECC83 has a parameter that is not a finite number");
    // What the section's narrow fields cannot hold is refused, not cut.
    auto section = fixtures::CurvesSource();
    section.Models[1].Section = "heptode";
    EXPECT_EQ(fixtures::ErrorOf([&] { packwriter::WritePack(section); }),
              "The model of ECC83 names the section \"heptode\"; a model's section is empty, triode or pentode");
    auto points = fixtures::CurvesSource();
    points.Models[1].Points = 256;
    EXPECT_EQ(fixtures::ErrorOf([&] { packwriter::WritePack(points); }),
              "The model of ECC83 has 256 points; a pack holds 0 to 255");
    auto worst = fixtures::CurvesSource();
    worst.Models[1].WorstErrorPct = 655.35;
    EXPECT_EQ(fixtures::ErrorOf([&] { packwriter::WritePack(worst); }),
              "The model of ECC83 has a worst error of 655.35 %, above the 655.34 % a pack holds");
}

// Two models for one tube, one triode and one pentode. They come back sorted by section text
// within the designator, so "pentode" precedes "triode" whatever the source order. A worst error
// of -1 and 0 points mean not measured, and they survive too.
TEST(PackExtension, ModelSectionsAndUnmeasuredErrorsReadBack)
{
    // A compound tube's two sections, one measured to the hundredth and
    // at the top of the range, one not measured at all.
    auto source = fixtures::CurvesSource();
    auto triode = source.Models[1];
    triode.Section = "triode";
    triode.WorstErrorPct = 655.34;
    triode.Points = 255;
    auto pentode = source.Models[2];
    pentode.Designator = "ECC83";
    pentode.Section = "pentode";
    pentode.WorstErrorPct = -1;
    pentode.Points = 0;
    source.Models = {pentode, triode};
    const auto db = fixtures::Load(packwriter::WritePack(source));
    const auto& models = db->Extension.Models;
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].Section, "pentode"); // by section's text within a designator
    EXPECT_EQ(models[1].Section, "triode");
    EXPECT_EQ(models[0].Designator, "ECC83");
    EXPECT_EQ(models[0].WorstErrorPct, -1);
    EXPECT_EQ(models[0].Points, 0);
    EXPECT_TRUE(models[0].Pentode);
    EXPECT_EQ(models[0].Family, datapack::TModelFamily::KorenPentode);
    EXPECT_EQ(models[1].WorstErrorPct, 655.34);
    EXPECT_EQ(models[1].Points, 255);
    EXPECT_FALSE(models[1].Pentode);
}

// "123456789" is the usual check input for CRC-32, and 0xCBF43926 is its published result.
TEST(PackExtension, SectionChecksumIsCrc32)
{
    const std::string check = "123456789";
    EXPECT_EQ(ExtensionChecksum(TPackBytes(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
              0xCBF43926u);
}

// The tab is character 9, named in the message.
TEST(PackExtension, WriterRefusesAnOriginThePackCannotHold)
{
    auto source = OriginSource();
    source.ShortData[1].Origin = "keyed\tfrom recall";
    EXPECT_EQ(fixtures::ErrorOf([&] { packwriter::WritePack(source); }),
              "The origin \"keyed\tfrom recall\" holds the control character 9");
}

// ---- damage ---------------------------------------------------------------

namespace {

// One kind of damage: the block appended to the small pack and the text expected after the fixed
// message prefix.
struct TExtensionDamage {
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Block; // appended after the last section
    std::string Problem;
};

class DamagedExtension : public ::testing::TestWithParam<TExtensionDamage> {};

// Shortens the bytes. A larger size would pad them with zeros.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// One zero byte more at the end.
std::vector<std::uint8_t> Longer(std::vector<std::uint8_t> bytes)
{
    // Used to add a byte to a whole block or to a single section.
    bytes.push_back(0);
    return bytes;
}

// Sets one byte without touching any checksum.
std::vector<std::uint8_t> Changed(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

// XORs the given bits into one byte.
std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t bits)
{
    bytes[at] ^= bits;
    return bytes;
}

// The checksums of the table's entries (those inside the block) and of the
// table put right after a change to the table, so that the check behind
// them is reached.
std::vector<std::uint8_t> Sealed(std::vector<std::uint8_t> bytes)
{
    // The table ends 12 bytes plus 16 per entry, with the entry count read as a little-endian
    // 16-bit value at bytes 10-11. The block must still hold the 4 checksum bytes after it.
    const std::size_t end = 12 + 16 * std::size_t(bytes[10] | bytes[11] << 8);
    for (std::size_t entry = 12; entry < end; entry += 16) {
        const auto offset = std::size_t(GetInt32(bytes, entry + 4)), length = std::size_t(GetInt32(bytes, entry + 8));
        // Only an entry whose bytes lie within the block gets a new checksum. Testing length
        // against size - offset avoids the overflow that offset + length could give.
        if (offset <= bytes.size() && length <= bytes.size() - offset)
            SetInt32(bytes, entry + 12, std::int32_t(ExtensionChecksum(TPackBytes(bytes.data() + offset, length))));
    }
    // Stored little-endian right after the table, where the reader expects it.
    const std::uint32_t sum = ExtensionChecksum(TPackBytes(bytes.data(), end));
    for (std::size_t k = 0; k < 4; ++k)
        bytes[end + k] = std::uint8_t(sum >> (8 * k));
    return bytes;
}

// Block({{1, GoodOrigins()}}) is 12 + 16 + 4 + 27 = 59 bytes; the table
// entry is at 12 (identifier, offset, length, checksum), the table's
// checksum at 28, the section at 32.

} // namespace

// Every damaged extension must give exactly one error with the section name in front. The header's
// 15 sections must still have been read, and their tables kept.
TEST_P(DamagedExtension, IsRefusedWithAMessageAfterEveryTable)
{
    const auto& c = GetParam();
    const auto r = fixtures::TryLoad(WithBlock(c.Block()));
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.Errors, std::vector<std::string>{"Data pack damaged in section \"Extension\": " + c.Problem});
    EXPECT_EQ(r.Statuses.size(), 15u) << "every section of the header was read";
    EXPECT_EQ(r.Db->Ratings().Count, 3);
    EXPECT_EQ(r.Db->ShortData().Count, 2);
    EXPECT_FALSE(r.Db->BitmapData.empty());
}

// Block offsets: the magic is 0-7, the version 8-9 and the count 10-11. The first entry's offset
// is at 16 and its length at 20. The second entry starts at 28. A cut at 9 falls inside the
// version and one at 22 inside the first length. A count of 200 asks for a table far past the 59
// bytes. Sealed is used where a table entry is changed, so that a later check rather than the
// table's checksum gives the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedExtension,
    ::testing::Values(
        TExtensionDamage{"BadMagic", [] { return Changed(Block({{1, GoodOrigins()}}), 0, 'X'); },
                         "the 59 bytes after the last section do not start with the extension's magic number"},
        TExtensionDamage{"ShorterThanTheMagic", [] { return std::vector<std::uint8_t>{'R', 'Z', 'D', 'O', '-'}; },
                         "the 5 bytes after the last section do not start with the extension's magic number"},
        TExtensionDamage{"NewerVersion", [] { return Block({{1, GoodOrigins()}}, 3); },
                         "the extension has the format version 3; this program reads version 2"},
        TExtensionDamage{"FirstVersion", [] { return Block({{1, GoodOrigins()}}, 1); },
                         "the extension has the format version 1; this program reads version 2"},
        TExtensionDamage{"VersionZero", [] { return Block({{1, GoodOrigins()}}, 0); },
                         "the extension has the format version 0; this program reads version 2"},
        TExtensionDamage{"EndsInTheVersion", [] { return Cut(Block({{1, GoodOrigins()}}), 9); },
                         "the extension ends inside its format version"},
        TExtensionDamage{"TruncatedTable", [] { return Cut(Block({{1, GoodOrigins()}}), 12 + 10); },
                         "the extension's table ends inside its lengths"},
        TExtensionDamage{"TableLongerThanTheBlock", [] { return Changed(Block({{1, GoodOrigins()}}), 10, 200); },
                         "the extension's table ends inside its checksums"},
        TExtensionDamage{"SectionPastTheEnd", [] { return Sealed(Changed(Block({{1, GoodOrigins()}}), 12 + 8, 28)); },
                         "extension section 1 (identifier 1), 28 bytes at 32, runs past the end of the extension's "
                         "59 bytes"},
        TExtensionDamage{"SectionStartsPastTheEnd", [] { return Sealed(Changed(Block({{1, GoodOrigins()}}), 12 + 4, 250)); },
                         "extension section 1 (identifier 1), 27 bytes at 250, runs past the end of the extension's "
                         "59 bytes"},
        TExtensionDamage{"SectionInsideTheTable", [] { return Sealed(Changed(Block({{1, GoodOrigins()}}), 12 + 4, 4)); },
                         "extension section 1 (identifier 1) starts at 4, inside the extension's header and table"},
        TExtensionDamage{"SectionOverTheTableChecksum",
                         [] { return Sealed(Changed(Block({{9, {}}, {1, GoodOrigins()}}), 12 + 4, 46)); },
                         "extension section 1 (identifier 9) starts at 46, inside the extension's header and table"},
        // Two flips of one bit 32 bytes apart cancel in the pack's checksum
        // (WithBlock reseals it anyway): here in the offsets of both entries.
        TExtensionDamage{"TwoBitsThePackChecksumMisses",
                         [] { return Flipped(Flipped(Block({{1, GoodOrigins()}, {2, GoodPictures()}}), 8 + 10, 2),
                                             8 + 42, 2); },
                         "the extension's header and table fail their checksum"},
        TExtensionDamage{"TableChecksum", [] { return Flipped(Block({{1, GoodOrigins()}}), 28, 1); },
                         "the extension's header and table fail their checksum"},
        TExtensionDamage{"EndsInTheTableChecksum", [] { return Cut(Block({{1, GoodOrigins()}}), 30); },
                         "the extension's table ends inside its checksum"},
        TExtensionDamage{"BytesAfterTheLastSection", [] { return Longer(Longer(Block({{1, GoodOrigins()}}))); },
                         "the extension goes on for 2 bytes after its last section"},
        TExtensionDamage{"UnknownSectionAfterAGap",
                         [] { return Sealed(Changed(Changed(Block({{1, GoodOrigins()}, {9, {7, 7}}}), 28 + 4, 76),
                                                    28 + 8, 1)); },
                         "the extension section with identifier 9 starts at 76, where 75 bytes are accounted for "
                         "(a gap before it)"},
        TExtensionDamage{"SectionsOverlap",
                         [] { return Sealed(Changed(Block({{1, GoodOrigins()}, {9, {}}}), 28 + 4, 60)); },
                         "the extension section with identifier 9 starts at 60, where 75 bytes are accounted for "
                         "(it overlaps the one before)"},
        TExtensionDamage{"BadSectionChecksum", [] { return Changed(Block({{1, GoodOrigins()}}), 32 + 3, 'T'); },
                         "extension section 1 (identifier 1) fails its checksum"},
        TExtensionDamage{"SectionTwice", [] { return Block({{1, GoodOrigins()}, {1, GoodOrigins()}}); },
                         "extension section 2 (identifier 1) is there twice"},
        TExtensionDamage{"OriginRowsDoNotMatch", [] { return Block({{1, Origins({Tester}, 1, {1, 0, 0, 0}, 3, 1)}}); },
                         "the origins section lists 3 rating and 1 short-data rows, but the pack has 3 and 2"},
        TExtensionDamage{"OriginIndexPastTheTexts", [] { return Block({{1, Origins({Tester}, 2, {0, 2, 0, 0, 0})}}); },
                         "the origins section: a row names text 2, but there are only 1"},
        TExtensionDamage{"OriginIndexWidth", [] { return Block({{1, Origins({Tester}, 17, {})}}); },
                         "the origins section: the index width 17 is above 16"},
        TExtensionDamage{"OriginIndexesTooLong", [] { return Block({{1, Longer(GoodOrigins())}}); },
                         "the origins section holds 2 bytes of row indexes, not the 1 its rows need"},
        TExtensionDamage{"OriginTextWithAControlCharacter",
                         [] { return Block({{1, Origins({"tester\nsetting"}, 1, {1, 0, 0, 0, 1})}}); },
                         "the origins section: text 1 is empty or holds a character outside printable 7-bit ASCII"},
        TExtensionDamage{"EmptyOriginText", [] { return Block({{1, Origins({""}, 1, {1, 0, 0, 0, 1})}}); },
                         "the origins section: text 1 is empty or holds a character outside printable 7-bit ASCII"},
        TExtensionDamage{"OriginIndexesMissing", [] { return Block({{1, Origins({Tester}, 1, {}, 3, 2)}}); },
                         "the origins section holds 0 bytes of row indexes, not the 1 its rows need"},
        TExtensionDamage{"OriginSectionEndsInItsCounts",
                         [] { return Block({{1, Cut(GoodOrigins(), 2 + 15 + 1 + 2)}}); },
                         "the origins section ends inside its rating row count"},
        TExtensionDamage{"PinOriginRowsDoNotMatch",
                         [] { return Block({{4, PinOrigins({PinTable}, 1, {1, 0, 0, 0, 0, 0, 0, 0}, 8)}}); },
                         "the pin origins section lists 8 designator rows, but the pack has 9"},
        TExtensionDamage{"PinOriginIndexPastTheTexts",
                         [] { return Block({{4, PinOrigins({PinTable}, 2, {0, 0, 3, 0, 0, 0, 0, 0, 0})}}); },
                         "the pin origins section: a row names text 3, but there are only 1"},
        TExtensionDamage{"PinOriginIndexWidth", [] { return Block({{4, PinOrigins({PinTable}, 20, {})}}); },
                         "the pin origins section: the index width 20 is above 16"},
        TExtensionDamage{"PinOriginIndexesTooLong", [] { return Block({{4, Longer(GoodPinOrigins())}}); },
                         "the pin origins section holds 3 bytes of row indexes, not the 2 its rows need"},
        TExtensionDamage{"PinOriginTextNotAscii",
                         [] { return Block({{4, PinOrigins({"Stifttabelle \xc3\xa4"}, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0})}}); },
                         "the pin origins section: text 1 is empty or holds a character outside printable 7-bit ASCII"},
        TExtensionDamage{"PinOriginSectionEndsInItsCount",
                         [] { return Block({{4, Cut(GoodPinOrigins(), 2 + 1 + 18 + 1 + 2)}}); },
                         "the pin origins section ends inside its designator row count"},
        TExtensionDamage{"PinOriginSectionChecksum",
                         [] { return Changed(Block({{4, GoodPinOrigins()}}), 32 + 3, 'X'); },
                         "extension section 1 (identifier 4) fails its checksum"},
        TExtensionDamage{"PictureTextPastTheTexts",
                         [] { return Block({{2, PictureSection(PictureTexts, {{1, 9, 9, 1}}, {}, {})}}); },
                         "the picture sources section: one of its base layouts names text 9, but there are only 5"},
        TExtensionDamage{"PictureBasingOnAMissingBase",
                         [] { return Block({{2, PictureSection(PictureTexts, {{1, 2, 9, 1}}, {{3, 1, 4}}, {})}}); },
                         "the picture sources section: basing 9A names base 2, but there are only 1"},
        TExtensionDamage{"PictureBaseMark",
                         [] { return Block({{2, PictureSection(PictureTexts, {{1, 2, 9, 2}}, {}, {})}}); },
                         "the picture sources section: base B9A has the picture mark 2, not 0 or 1"},
        TExtensionDamage{"PictureBaseTwice",
                         [] { return Block({{2, PictureSection(PictureTexts, {{1, 2, 9, 1}, {1, 2, 7, 0}}, {}, {})}}); },
                         "the picture sources section: base B9A is there twice"},
        TExtensionDamage{"PictureBasingTwice",
                         [] {
                             // The second basing reuses the name text 3.
                             return Block({{2, PictureSection(PictureTexts, {{1, 2, 9, 1}}, {{3, 0, 4}, {3, 0, 0}}, {})}});
                         },
                         "the picture sources section: basing 9A is there twice"},
        TExtensionDamage{"PictureBasingWithoutName",
                         [] { return Block({{2, PictureSection(PictureTexts, {{1, 2, 9, 1}}, {{0, 0, 4}}, {})}}); },
                         "the picture sources section: a basing has no name"},
        TExtensionDamage{"PictureTextWithAControlCharacter",
                         [] { return Block({{2, PictureSection({"B9A", "g\tp"}, {{1, 2, 9, 1}}, {}, {})}}); },
                         "the picture sources section: text 2 is empty or holds a character outside printable "
                         "7-bit ASCII"},
        TExtensionDamage{"PictureSectionEndsInItsAbbreviations",
                         [] { return Block({{2, Cut(GoodPictures(), GoodPictures().size() - 1)}}); },
                         "the picture sources section ends inside its abbreviations"},
        TExtensionDamage{"PictureSectionTooLong", [] { return Block({{2, Longer(GoodPictures())}}); },
                         "the picture sources section goes on past its last abbreviation (1 bytes)"},
        TExtensionDamage{"ModelFamily", [] { return Block({{3, ModelSection({.Kind = 0x23})}}); },
                         "the models section: model 1 (ECC83) has the family 3, not 0 to 2"},
        TExtensionDamage{"ModelOriginKind", [] { return Block({{3, ModelSection({.Kind = 0x2C})}}); },
                         "the models section: model 1 (ECC83) has the origin kind 3, not 0 to 2"},
        TExtensionDamage{"ModelSectionNumber", [] { return Block({{3, ModelSection({.Kind = 0xE0})}}); },
                         "the models section: model 1 (ECC83) has the section 3, not 0 to 2"},
        TExtensionDamage{"ModelDesignatorPastTheTable", [] { return Block({{3, ModelSection({.Designator = 9})}}); },
                         "the models section: model 1 names designator row 9, but the pack has 9"},
        TExtensionDamage{"ModelTextPastTheTexts", [] { return Block({{3, ModelSection({.Origin = 3})}}); },
                         "the models section: one of its origins names text 3, but there are only 2"},
        TExtensionDamage{"ModelParameterNotANumber",
                         [] { return Block({{3, ModelSection({.Mu = std::numeric_limits<double>::quiet_NaN()})}}); },
                         "the models section: model 1 (ECC83) has a parameter that is not a finite number"},
        TExtensionDamage{"ModelSectionEndsInItsParameters",
                         [] { return Block({{3, Cut(ModelSection({}), 20 + 2 + 6 + 4)}}); },
                         "the models section ends inside its parameters"},
        TExtensionDamage{"ModelCountPastTheModels", [] { return Block({{3, ModelSection({}, 2)}}); },
                         "the models section ends inside its designator rows"},
        TExtensionDamage{"ModelSectionCut",
                         [] { return Block({{3, Cut(ModelSection({}), ModelSection({}).size() - 1)}}); },
                         "the models section ends inside its point counts"},
        TExtensionDamage{"ModelSectionTooLong", [] { return Block({{3, Longer(ModelSection({}))}}); },
                         "the models section goes on past its last model (1 bytes)"},
        TExtensionDamage{"PictureSectionChecksum",
                         [] { return Changed(Block({{2, GoodPictures()}}), 32 + 3, 'X'); },
                         "extension section 1 (identifier 2) fails its checksum"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The ratings section is copied to the end and the header is pointed at the copy. The reader must
// see that those bytes belong to a known section and not take them for an extension.
TEST(PackExtension, NothingAfterAnEarlierLastSectionIsTakenForIt)
{
    // A pack whose last section in the file is not the picture store (here
    // a copy of the ratings moved to the end): what follows the picture
    // store is that section, not an extension.
    auto pack = packwriter::WritePack(fixtures::SmallSource());
    // The header's 32-bit values at 32 and 36 bound the ratings section.
    const auto ratings = std::size_t(GetInt32(pack, 32)), ratingsEnd = std::size_t(GetInt32(pack, 36));
    const std::vector<std::uint8_t> copy(pack.begin() + std::ptrdiff_t(ratings), pack.begin() + std::ptrdiff_t(ratingsEnd));
    // Pointing the ratings at the old end makes the copy the section that ends furthest into the
    // file.
    SetInt32(pack, 32, std::int32_t(pack.size()));
    pack.insert(pack.end(), copy.begin(), copy.end());
    fixtures::Reseal(pack);
    const auto r = fixtures::TryLoad(pack);
    EXPECT_FALSE(r.Failed) << r.Errors.front();
    EXPECT_FALSE(r.Db->Extension.Present);
    EXPECT_EQ(r.Db->Ratings().Count, 3);
}

// ---- the origin column of the sources --------------------------------------

namespace {

class OriginColumn : public ::testing::Test {
public:
    // Each fixture gets its own temporary copy of the test data.
    OriginColumn() { std::filesystem::copy(TEST_DATA_DIR, Dir.Path(), std::filesystem::copy_options::recursive); }

    void Write(const std::string& file, const std::string& text) const
    {
        std::ofstream(Dir.File(file), std::ios::binary | std::ios::trunc) << text;
    }
    // Reads the CSV sources only, without writing a pack.
    packwriter::TDatabaseSources Read() const { return packwriter::ReadDatabaseSources(Dir.Path().string()); }
    std::vector<std::string> Problems(const packwriter::TDatabaseSources& s) const
    {
        std::vector<std::string> texts;
        for (const auto& p : s.Problems)
            texts.push_back(p.Describe().substr(Dir.Path().string().size() + 1));
        return texts;
    }

    fixtures::TTempDir Dir{"origin-column"};
};

} // namespace

// The origin column follows source and is held per row, not as a heading or a value. A quoted
// origin keeps its comma, and an empty cell gives "".
TEST_F(OriginColumn, IsReadAfterSourceAndKeptPerRow)
{
    Write("ratings.csv", "designator,Vh,Ih,VaMax,Notes,source,origin\n"
                         "ECC83,6.3/12.6,0.3,300,,test,\"maker's data sheet, keyed twice\"\n"
                         "6L6-GT,6.3,0.9,360,Beam tetrode,test,\n");
    Write("shortdata.csv", "designator,Class,Va,Ra,S,Notes,source,origin\n"
                           "ECC83,A,250,62500,1.6,,test,as ECC83 (identical type)\n"
                           "0A2,,150,,,Regulator,test,simulation model\n");
    const auto s = Read();
    EXPECT_EQ(Problems(s), std::vector<std::string>{});
    EXPECT_EQ(s.Pack.RatingHeadings, (std::vector<std::string>{"Vh", "Ih", "VaMax", "Notes"}));
    ASSERT_EQ(s.Pack.Ratings.size(), 2u);
    EXPECT_EQ(s.Pack.Ratings[0].Origin, Sheet);
    EXPECT_EQ(s.Pack.Ratings[1].Origin, "");
    // Notes is still the last value, so neither source nor origin is taken into the row's values.
    EXPECT_EQ(s.Pack.Ratings[1].Values.back(), "Beam tetrode");
    ASSERT_EQ(s.Pack.ShortData.size(), 2u);
    EXPECT_EQ(s.Pack.ShortData[0].Origin, "as ECC83 (identical type)");
    EXPECT_EQ(s.Pack.ShortData[1].Origin, "simulation model");
}

TEST_F(OriginColumn, TubesTellWhereTheirPinsComeFrom)
{
    // Optional: the test data's tubes.csv has no such column.
    for (const auto& d : Read().Pack.Designators)
        EXPECT_EQ(d.PinOrigin, "") << d.Text;
    Write("tubes.csv", "designator,basing,source,origin\n"
                       "ECC83,9A,test,maker's data sheet\n"
                       "12AX7,9A,test,\"as ECC83 (identical type), maker's data sheet\"\n"
                       "6L6-GT,7AC,test,Stifttabelle \xc3\xa4\n"
                       "0A2,,test,\n");
    const auto s = Read();
    // A bad text is an error of its row; the tube stays.
    const auto problems = Problems(s);
    // The row's error is in the list, while the tube itself stays with an empty origin.
    EXPECT_NE(std::find(problems.begin(), problems.end(),
                        "tubes.csv:4: error: The pin origin \"Stifttabelle \xc3\xa4\" holds a character outside "
                        "7-bit ASCII"),
              problems.end());
    std::map<std::string, std::string> read;
    for (const auto& d : s.Pack.Designators)
        read[d.Text] = d.PinOrigin;
    EXPECT_EQ(read, (std::map<std::string, std::string>{{"ECC83", "maker's data sheet"},
                                                        {"12AX7", "as ECC83 (identical type), maker's data sheet"},
                                                        {"6L6-GT", ""},
                                                        {"0A2", ""}}));
}

TEST_F(OriginColumn, WithoutItTheRowsHaveNoOrigin)
{
    const auto s = Read();
    ASSERT_FALSE(s.HasErrors());
    for (const auto& r : s.Pack.Ratings)
        EXPECT_EQ(r.Origin, "");
    EXPECT_FALSE(s.Pack.Ratings.empty());
}

// Each ratings file must give exactly one problem, and the rows without problems are still read.
TEST_F(OriginColumn, ProblemsAreToldByFileAndLine)
{
    struct TCase {
        const char* Name;
        std::string Ratings;
        std::string Problem;
        std::size_t Kept; // rows read
    };
    const std::string long256(256, 'x');
    const TCase cases[] = {
        {"not after source", "designator,Vh,origin\nECC83,6.3,sheet\n",
         "ratings.csv:1: error: the column \"origin\" must be the last one, right after \"source\"", 0},
        {"before source", "designator,Vh,origin,source\nECC83,6.3,sheet,test\n",
         "ratings.csv:1: error: the column \"origin\" must be the last one, right after \"source\"", 0},
        {"not ASCII", "designator,Vh,source,origin\nECC83,6.3,test,ok\n6L6-GT,6.3,test,Handbuch S. 140 \xc3\xa4\n",
         "ratings.csv:3: error: The origin \"Handbuch S. 140 \xc3\xa4\" holds a character outside 7-bit ASCII", 1},
        {"control character", "designator,Vh,source,origin\nECC83,6.3,test,\"two\nlines\"\n",
         "ratings.csv:3: error: The origin \"two\nlines\" holds a control character", 0},
        {"too long", "designator,Vh,source,origin\nECC83,6.3,test," + long256 + "\n",
         "ratings.csv:2: error: The origin is 256 characters long; at most 255 fit", 0},
    };
    for (const auto& c : cases) {
        Write("ratings.csv", c.Ratings);
        const auto s = Read();
        EXPECT_EQ(Problems(s), std::vector<std::string>{c.Problem}) << c.Name;
        EXPECT_EQ(s.Pack.Ratings.size(), c.Kept) << c.Name;
    }
}

// ---- the frame's core ----------------------------------------------------------

TEST(PackExtension, TheCoreListsOriginsInTheOrderOfTheRows)
{
    const auto db = fixtures::Load(packwriter::WritePack(OriginSource()));
    // The indexed lookup and the scanning one must give the same answers.
    for (auto lookup : {tubeview::TLookup::Indexed, tubeview::TLookup::Scan}) {
        tubeview::TTubedataCore core(*db, lookup);
        const auto ecc83 = core.Show("ECC83");
        const std::int32_t key = core.DesignatorKey("ECC83");
        // The tab sorts the rows by their first cell: the row without Vh
        // (VaMax 330, no origin) comes first.
        ASSERT_EQ(ecc83.Ratings.Rows.size(), 2u);
        // Column 2 of the tab's row is VaMax.
        EXPECT_EQ(ecc83.Ratings.Rows[0][2], "330");
        // Origins follow the tab's sorted row order, so the row with no origin comes first as "".
        EXPECT_EQ(core.RatingOrigins(key), (std::vector<std::string>{"", Sheet}));
        EXPECT_EQ(core.ShortDataOrigins(key), std::vector<std::string>{Sheet});
        EXPECT_EQ(core.RatingOrigins(core.DesignatorKey("6L6-GT")), std::vector<std::string>{Handbook});
        EXPECT_EQ(core.ShortDataOrigins(core.DesignatorKey("0A2")), std::vector<std::string>{Tester});
        // A tube without rating rows gives an empty list.
        EXPECT_EQ(core.RatingOrigins(core.DesignatorKey("0A2")), std::vector<std::string>{});
    }
    const auto plain = fixtures::Load(packwriter::WritePack(fixtures::SmallSource()));
    tubeview::TTubedataCore core(*plain);
    // A pack without origins gives empty lists, not one empty text per row.
    EXPECT_TRUE(core.RatingOrigins(core.DesignatorKey("ECC83")).empty());
    EXPECT_TRUE(core.ShortDataOrigins(core.DesignatorKey("ECC83")).empty());
}

// The pictures' sources go into the pack too, so the reader holds them to
// the pack's text rule and the writer's range: what reads without a problem
// must write.
TEST_F(OriginColumn, PictureSourcesTheWriterCannotHoldAreToldByFileAndLine)
{
    struct TCase {
        const char* Name;
        const char* File;
        std::string Text;
        std::string Problem;
    };
    const TCase cases[] = {
        {"abbreviation with a control character", "pinfunctions.csv", "function,abbreviation\nAnode,\"a\x11\"\n",
         "pinfunctions.csv:2: error: The abbreviation \"a\x11\" holds a control character"},
        {"layout not ASCII", "bases.csv", "base,layout,pins,source\nB9A,g\xc3\xa4p,9,test\nOctal,key,8,test\n",
         "bases.csv:2: error: The layout \"g\xc3\xa4p\" holds a character outside 7-bit ASCII"},
        {"pin count out of range", "bases.csv", "base,layout,pins,source\nB9A,gap,70000,test\nOctal,key,8,test\n",
         "bases.csv:2: error: the pin count 70000 is out of range"},
    };
    for (const auto& c : cases) {
        // Each case overwrites one data file and copies the original back at the end, so the next
        // case starts from clean sources.
        const auto original = std::filesystem::path(TEST_DATA_DIR) / c.File;
        Write(c.File, c.Text);
        const auto s = Read();
        const auto problems = Problems(s);
        EXPECT_NE(std::find(problems.begin(), problems.end(), c.Problem), problems.end()) << c.Name;
        std::filesystem::copy_file(original, Dir.File(c.File), std::filesystem::copy_options::overwrite_existing);
    }
}

// What the pack's own checksum cannot see: the same bit flipped in two
// bytes 32 apart leaves it as it was, and the table's checksum refuses the
// pack; so do bytes appended after the last section.
TEST(PackExtension, DamageThePackChecksumMissesIsRefused)
{
    // Same idea as the hand-made case, on a pack that the writer extended itself.
    const auto good = packwriter::WritePack(OriginSource());
    const std::size_t start = PlainEnd(good);
    // The flips below reach 50 bytes into the extension, so it must be longer than that.
    ASSERT_LT(start + 60, good.size());

    auto flipped = good;
    // Bytes 18 and 50 of the extension, 32 apart. Byte 18 lies in the first entry's offset.
    flipped[start + 8 + 10] ^= 0x02;
    flipped[start + 8 + 42] ^= 0x02;
    // The pack's checksum cannot catch this, so only the extension's table checksum can.
    EXPECT_EQ(PackChecksum(flipped), PackChecksum(good)) << "the two flips cancel in the pack's checksum";
    auto r = fixtures::TryLoad(flipped);
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.Errors, std::vector<std::string>{
                            "Data pack damaged in section \"Extension\": the extension's header and table fail "
                            "their checksum"});

    auto longer = good;
    longer.insert(longer.end(), {0, 0, 0});
    // Resealed, so the pack checksum passes and the extension's own end check must refuse the
    // three extra bytes.
    fixtures::Reseal(longer);
    r = fixtures::TryLoad(longer);
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.Errors, std::vector<std::string>{"Data pack damaged in section \"Extension\": the extension goes "
                                                 "on for 3 bytes after its last section"});
}

// ---- the models file of the sources -------------------------------------------

namespace {

// Uses the same temporary copy of the sources as OriginColumn.
class ModelsFile : public OriginColumn {};

// Every column the models file is read by, in order. The last test shows that a missing column is
// refused.
const std::string ModelHeader = "designator,section,family,origin_kind,pentode,mu,ex,kg1,kg2,kp,kvb,vct,k,"
                                "worst_error_pct,points,source,origin\n";
const std::string GoodTriode = "ECC83,,koren-triode,published,no,100,1.4,1060,,600,300,,,8,1,test,a library\n";

} // namespace

TEST_F(ModelsFile, IsOptionalAndReadWhole)
{
    // With no models.csv there are no models and no problems.
    std::filesystem::remove(Dir.File("models.csv"));
    EXPECT_TRUE(Read().Pack.Models.empty());
    EXPECT_TRUE(Problems(Read()).empty());

    // An empty points cell reads as 0 and -1 as an unmeasured worst error. The quoted origin keeps
    // its comma.
    Write("models.csv", ModelHeader + GoodTriode +
                            "6J7,,power32,one-point,yes,20,,,,,20,,7.07e-4,-1,,test,\"one point, and S\"\n");
    const auto s = Read();
    EXPECT_TRUE(Problems(s).empty()) << Problems(s).front();
    ASSERT_EQ(s.Pack.Models.size(), 2u);
    const auto& j7 = s.Pack.Models[1];
    EXPECT_EQ(j7.Family, datapack::TModelFamily::Power32);
    EXPECT_EQ(j7.Origin, datapack::TModelOrigin::OnePoint);
    EXPECT_TRUE(j7.Pentode);
    EXPECT_EQ(j7.K, 7.07e-4);
    EXPECT_EQ(j7.WorstErrorPct, -1);
    EXPECT_EQ(j7.Points, 0);
    EXPECT_EQ(j7.OriginText, "one point, and S");
    EXPECT_EQ(s.ModelLines, (std::vector<int>{2, 3}));
}

TEST_F(ModelsFile, BadRowsAreRefusedByFileAndLine)
{
    struct TCase {
        std::string Row;
        std::string Problem;
    };
    // Each row breaks one rule. "1e" shows that a number must parse whole. A koren-triode needs kp
    // and kg1 above 0. A koren-pentode must say yes to pentode, and power32 needs kvb. Points must
    // be whole and at most 255. A second ECC83 model names the first one's line.
    const TCase cases[] = {
        {"6J7,,koren-triode,published,no,100,1.4,x,,600,300,,,8,1,test,",
         "models.csv:3: error: kg1: \"x\" is not a number"},
        {"6J7,,koren-triode,published,no,100,1.4,1e,,600,300,,,8,1,test,",
         "models.csv:3: error: kg1: \"1e\" is not a number"},
        {"6J7,,koren,published,no,100,1.4,1060,,600,300,,,8,1,test,",
         "models.csv:3: error: family: \"koren\" is none of koren-triode, koren-pentode and power32"},
        {"6J7,,koren-triode,guess,no,100,1.4,1060,,600,300,,,8,1,test,",
         "models.csv:3: error: origin_kind: \"guess\" is none of published, fit and one-point"},
        {"6J7,,koren-triode,published,maybe,100,1.4,1060,,600,300,,,8,1,test,",
         "models.csv:3: error: pentode: \"maybe\" is neither yes nor no"},
        {"ECC82,,koren-triode,published,no,100,1.4,1060,,600,300,,,8,1,test,",
         "models.csv:3: error: the designator \"ECC82\" is not in tubes.csv"},
        {"6J7,,koren-triode,published,no,100,1.4,1060,,,300,,,8,1,test,",
         "models.csv:3: error: kp: the koren-triode model needs it above 0"},
        {"6J7,,koren-triode,published,no,100,1.4,-1060,,600,300,,,8,1,test,",
         "models.csv:3: error: kg1: the koren-triode model needs it above 0"},
        {"6J7,,koren-pentode,published,no,10,1.4,1060,4000,60,24,,,8,1,test,",
         "models.csv:3: error: pentode: a koren-pentode model is a pentode"},
        {"6J7,,power32,fit,yes,20,,,,,,,0.001,8,1,test,",
         "models.csv:3: error: kvb: the power32 model needs it above 0"},
        {"6J7,,power32,fit,no,20,,,,,,,0.001,8,1.5,test,",
         "models.csv:3: error: points: \"1.5\" is not a whole number from 0 to 255"},
        {"6J7,,power32,fit,no,20,,,,,,,0.001,8,256,test,",
         "models.csv:3: error: points: \"256\" is not a whole number from 0 to 255"},
        {"6J7,,power32,fit,no,20,,,,,,,0.001,655.35,1,test,",
         "models.csv:3: error: worst_error_pct: \"655.35\" is above 655.34"},
        {"6J7,heptode,power32,fit,no,20,,,,,,,0.001,8,1,test,",
         "models.csv:3: error: section: \"heptode\" is none of empty, triode and pentode"},
        {"ECC83,,koren-triode,published,no,100,1.4,1060,,600,300,,,8,1,test,again",
         "models.csv:3: error: the model of \"ECC83\" is there twice (first on line 2)"},
        {"6J7,,power32,fit,no,20,,,,,,,0.001,8,1,test,\"tab\there\"",
         "models.csv:3: error: The origin \"tab\there\" holds a control character"},
    };
    for (const auto& c : cases) {
        Write("models.csv", ModelHeader + GoodTriode + c.Row + "\n");
        const auto s = Read();
        // Exactly one problem per bad row, and nothing reported for the good row.
        EXPECT_EQ(Problems(s), std::vector<std::string>{c.Problem}) << c.Row;
        // The bad row is left out whole; the good one stays.
        ASSERT_EQ(s.Pack.Models.size(), 1u) << c.Row;
        EXPECT_EQ(s.Pack.Models[0].Designator, "ECC83");
    }
    Write("models.csv", "designator,family\nECC83,koren-triode\n");
    EXPECT_EQ(Problems(Read()).front(), "models.csv:1: error: the header has no column \"section\"");
}
