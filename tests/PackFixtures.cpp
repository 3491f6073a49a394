// SPDX-License-Identifier: GPL-3.0-or-later
#include "PackFixtures.h"

#include <cstring>
#include <stdexcept>

namespace fixtures {

// Runs f and returns the what() text of any std::exception it throws, so a test compares one
// string whether or not f failed; an exception of any other type is not caught and reaches the
// caller.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

using namespace packwriter;

// Width comes from the first row alone, so every row must be at least that long. Pixels are packed
// one bit each, with the top bit leftmost, at y * Stride() + x / 8; e.g. in "..##.." the bits for
// x = 2 and x = 3 are 0x20 and 0x10, so that row's first byte is 0x30. An empty list gives a 0 by
// 0 picture with no bytes.
datapack::TMonoPicture Picture(const std::vector<std::string>& rows)
{
    datapack::TMonoPicture p;
    p.Height = int(rows.size());
    p.Width = rows.empty() ? 0 : int(rows[0].size());
    // Zero-filled first so that only '#' sets bits; every other character is white.
    p.Bits.assign(std::size_t(p.Stride() * p.Height), 0);
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            if (rows[std::size_t(y)][std::size_t(x)] == '#')
                p.Bits[std::size_t(y * p.Stride() + x / 8)] |= std::uint8_t(0x80u >> (x % 8));
    return p;
}

// Covers uneven cases: a lower-case designator and one with spaces and brackets; designators with
// basing -1 (none); a tube with two rating rows; and rating or short rows with fewer values than
// there are headings.
TPackSource SmallSource()
{
    TPackSource s;
    s.Notice = "Test data";
    s.Created = 41044.876770833; // 15 May 2012 21:02:33
    TBasingSource noval{"9A", "B9A", "Double triode", {}};
    noval.Pins = {"", "", "Anode (2)", "Grid 1 (2)", "Cathode (2)", "Heater", "Heater", "Anode (1)", "Grid 1 (1)",
                  "Cathode (1)", "Heater centre tap", "", "", ""};
    TBasingSource octal{"7AC", "Octal", "", {}};
    octal.Pins = {"", "", "", "Heater", "Anode", "Grid 2", "Grid 1", "", "Heater", "Cathode", "", "", "", ""};
    TBasingSource capped{"Cap", "octal-like", "Top cap tube", {}};
    capped.Pins[0] = "Anode";
    s.Basings = {noval, octal, capped};
    s.Designators = {{"ECC83", 0}, {"12AX7", 0}, {"6L6-GT", 1}, {"EL500", -1}, {"6V6-G", 1},
                     {"0A2", -1},  {"ecc83b", 0}, {"807", 2},    {"CV4004 (RAF)", 0}};
    s.Substitutes = {{"ECC83", "12AX7", TSubstituteKind::Identical},
                     {"ECC83", "CV4004 (RAF)", TSubstituteKind::Identical},
                     {"6L6-GT", "6V6-G", TSubstituteKind::Ratings},
                     {"EL500", "6L6-GT", TSubstituteKind::Pinout},
                     {"12AX7", "ecc83b", TSubstituteKind::Heater}};
    s.RatingHeadings = {"Vh", "Ih", "VaMax", "Notes"};
    s.Ratings = {{"ECC83", {"6.3/12.6", "0.3", "300"}},
                 {"6L6-GT", {"6.3", "0.9", "360", "Beam tetrode"}},
                 {"ECC83", {"", "", "330", "Second row"}}};
    s.ShortHeadings = {"Class", "Va", "Ra", "S", "Notes"};
    s.ShortData = {{"ECC83", {"A", "250", "62500", "1.6"}}, {"0A2", {"", "150"}}};
    s.Sites = {{"Site one", "https://one.invalid/"}, {"Site two", ""}};
    s.Sheets = {{"ECC83", 1, "PDF", "https://one.invalid/ecc83.pdf"},
                {"12AX7", 0, "PDF", "https://one.invalid/12ax7.pdf"},
                {"ECC83", 0, "GIF", "https://one.invalid/ecc83.gif"}};
    s.Pictures = {{"B9A", Picture({"..##..", ".#..#.", "#....#", ".#..#.", "..##.."})},
                  {"9A", Picture({"#..........#", "............", "#####.######"})}};
    return s;
}

// Extends SmallSource: the added "PaMax" heading gets a fifth value in the first two rating rows,
// while the second ECC83 row keeps four. The models are deliberately listed out of designator
// order.
TPackSource CurvesSource()
{
    TPackSource s = SmallSource();
    s.RatingHeadings.push_back("PaMax");
    s.Ratings[0].Values = {"6.3/12.6", "0.3", "300", "", "1"};
    s.Ratings[1].Values = {"6.3", "0.9", "360", "Beam tetrode", "30"};
    s.Ratings.push_back({"6V6-G", {"6.3", "0.45", "315", "", "12"}});
    s.ShortHeadings = {"Class", "Va", "Ra", "S", "Notes", "Vg1", "Ia", "Vg2"};
    s.ShortData = {{"ECC83", {"A", "250", "62500", "1.6", "", "-2", "1.2"}},
                   {"0A2", {"", "150"}},
                   {"6L6-GT", {"A", "250", "", "6", "", "-14", "72", "250"}},
                   {"6V6-G", {"A", "250", "", "4.1", "", "-12.5", "45", "250"}}};
    using datapack::TModelFamily;
    using datapack::TModelOrigin;
    datapack::TTubeModel ecc83{"ECC83", "", TModelFamily::KorenTriode, TModelOrigin::Published, 100, 1.4, 1060, 0,
                               600, 300, 0, 0, 8, 1, "Published Koren parameters (test library, 12AX7)"};
    datapack::TTubeModel l6{"6L6-GT", "", TModelFamily::KorenPentode, TModelOrigin::Published, 8.7, 1.35, 1460, 4500,
                            48, 12, 0, 0, 12.3, 1, "Published Koren parameters (test library, 6L6GC)"};
    l6.Pentode = true;
    datapack::TTubeModel v6{"6V6-G", "", TModelFamily::Power32, TModelOrigin::OnePoint, 9.8, 0, 0, 0,
                            0, 20, 0, 0.0012, 34, 1, "Through the data sheet's point and its S"};
    v6.Pentode = true;
    s.Models = {v6, ecc83, l6};
    return s;
}

// The tables are created before the load, and the callbacks record every status and error in the
// order they arrive. Db is returned even when Failed is set, so a test can look at what a broken
// pack left behind.
TLoadResult TryLoad(const std::vector<std::uint8_t>& pack)
{
    TLoadResult r;
    r.Db = std::make_unique<datapack::TDatabase>();
    r.Db->CreateTables();
    datapack::LoadDatabase(
        *r.Db, pack, [&](const std::string& s) { r.Statuses.push_back(s); },
        [&](const std::string& e) { r.Errors.push_back(e); }, r.Failed);
    return r;
}

// Throws with the first error reported, or "?" when the load failed without reporting one.
std::unique_ptr<datapack::TDatabase> Load(const std::vector<std::uint8_t>& pack)
{
    auto r = TryLoad(pack);
    if (r.Failed)
        throw std::runtime_error("load failed: " + (r.Errors.empty() ? std::string("?") : r.Errors[0]));
    return std::move(r.Db);
}

// Reads in the host's byte order with no bounds check, so at + 4 must not exceed the pack's size.
std::int32_t GetInt32(const std::vector<std::uint8_t>& pack, std::size_t at)
{
    std::int32_t v;
    std::memcpy(&v, &pack[at], 4);
    return v;
}

void SetInt32(std::vector<std::uint8_t>& pack, std::size_t at, std::int32_t value)
{
    std::memcpy(&pack[at], &value, 4);
}

// The checksum covers everything from offset 4 to the end and is stored in the first four bytes,
// so the pack must hold at least four. Each step rotates the sum left by one bit and then xors in
// the next byte; e.g. the bytes 01 02 give 0 ^ 01 = 1, rotated to 2, then ^ 02 = 0. Call it after
// the last edit, because any later change makes the stored sum stale.
void Reseal(std::vector<std::uint8_t>& pack)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 4; i < pack.size(); ++i)
        sum = ((sum << 1) | (sum >> 31)) ^ pack[i];
    SetInt32(pack, 0, std::int32_t(sum));
}

} // namespace fixtures

namespace fixtures {

// Little-endian whatever the host, e.g. -2 gives FE FF FF FF. Resetting Used makes the next Bits
// call start a fresh byte; any unused low bits of a partly filled byte stay zero.
TRaw& TRaw::Int32(std::int32_t v)
{
    Used = 0;
    for (int i = 0; i < 4; ++i)
        Bytes.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
    return *this;
}

// Low byte first, as in Int32.
TRaw& TRaw::UInt16(std::uint16_t v)
{
    Used = 0;
    Bytes.push_back(std::uint8_t(v));
    Bytes.push_back(std::uint8_t(v >> 8));
    return *this;
}

TRaw& TRaw::Byte(std::uint8_t v)
{
    Used = 0;
    Bytes.push_back(v);
    return *this;
}

TRaw& TRaw::Text(const std::string& s)
{
    Used = 0;
    Bytes.insert(Bytes.end(), s.begin(), s.end());
    return *this;
}

// Takes the n lowest bits of v, lowest first, and puts each into the next free bit of the current
// byte, counting from its top bit. A new byte is opened whenever Used is 0. Example: Bits(0b101,
// 3) on a fresh byte gives 0xA0 with Used at 3; a following Bits(1, 1) turns it into 0xB0. After
// the eighth bit Used wraps to 0.
TRaw& TRaw::Bits(std::uint32_t v, unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        if (Used == 0)
            Bytes.push_back(0);
        if ((v >> i) & 1u)
            Bytes.back() |= std::uint8_t(0x80u >> Used);
        Used = (Used + 1) & 7u;
    }
    return *this;
}

} // namespace fixtures
