// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewFixtures.h"

#include <stdexcept>

namespace viewfixtures {

using namespace packwriter;

TPackSource ViewSource()
{
    TPackSource s = fixtures::SmallSource();
    // Basing 1 ("7AC") sits on the base "Octal", which has no picture.
    s.Designators.push_back({"6SN7-GT", 1});
    s.Designators.push_back({"6SN7", 1});
    s.Designators.push_back({"5881", 1});
    s.Designators.push_back({"KT66", 1});
    s.Designators.push_back({"E88CC", 0});

    s.Substitutes.push_back({"6L6-GT", "5881", TSubstituteKind::Identical});
    s.Substitutes.push_back({"KT66", "6L6-GT", TSubstituteKind::Identical});
    s.Substitutes.push_back({"E88CC", "E88CC", TSubstituteKind::Identical});

    s.Ratings.push_back({"6SN7-GT", {"6.3", "0.6"}});
    s.Ratings.push_back({"6SN7-GT", {"12.6", "0.3"}});
    s.Ratings.push_back({"6SN7-GT", {"", "0.15"}});

    // Class, Va, Ra, S, Notes.
    s.ShortData.push_back({"6SN7-GT", {"A", "250", "7,700", "2.2"}});
    s.ShortData.push_back({"6SN7-GT", {"B", "", "10000", "2.5"}});
    s.ShortData.push_back({"6SN7-GT", {"C", "", "0", "2.5"}});
    s.ShortData.push_back({"6SN7-GT", {"D", "", "n/a", "2.5"}});
    s.ShortData.push_back({"6SN7-GT", {"E", "", "", "2.5"}});

    // Listed so that table order differs from substitute order: KT66 first.
    s.Sheets.push_back({"KT66", 0, "PDF", "https://one.invalid/kt66-a.pdf"});
    s.Sheets.push_back({"6L6-GT", 0, "PDF", "https://one.invalid/6l6-a.pdf"});
    s.Sheets.push_back({"5881", 1, "GIF", "https://one.invalid/5881.gif"});
    s.Sheets.push_back({"EL500", 0, "PDF", "https://one.invalid/el500.pdf"});
    s.Sheets.push_back({"6V6-G", 0, "PDF", "https://one.invalid/6v6.pdf"});
    s.Sheets.push_back({"KT66", 1, "HTML", "https://one.invalid/kt66-b.html"});
    s.Sheets.push_back({"6L6-GT", 1, "PDF", "https://one.invalid/6l6-b.pdf"});
    s.Sheets.push_back({"E88CC", 0, "PDF", "https://one.invalid/e88cc.pdf"});
    s.Sheets.push_back({"807", 1, "PDF", "file:///tmp/807.pdf"});
    return s;
}

TPackSource AuditSource()
{
    TPackSource s = fixtures::SmallSource();
    // Basings: 0 "9A" on B9A, 1 "7AC" on Octal, 2 "Cap" on "octal-like".
    s.Designators.push_back({"0A3", -1});    // cold cathode with a heater voltage
    s.Designators.push_back({"12AT7", 0});   // 6.3 V: half of a centre-tapped 12.6 V, agrees
    s.Designators.push_back({"6N2P", -1});   // agrees
    s.Designators.push_back({"6SN7GT", 2});  // octal by its name, on another base
    s.Designators.push_back({"ECC82", 0});   // an E-type rated at 12.6 V only
    s.Designators.push_back({"EF91", 0});    // a B7G number on a noval basing
    s.Designators.push_back({"EL84", 1});    // a noval number on an octal basing
    s.Designators.push_back({"EL95", -1});   // no rows, no basing: nothing to say
    s.Designators.push_back({"KT88", 1});    // not decoded
    s.Designators.push_back({"PCL82", 0});   // a 300 mA series name drawing 0.45 A
    s.Designators.push_back({"PL84", 0});    // agrees
    s.Ratings.push_back({"0A3", {"6.3"}});
    s.Ratings.push_back({"12AT7", {"6.3", "0.3"}});
    s.Ratings.push_back({"6N2P", {"6.3", "0.34"}});
    s.Ratings.push_back({"ECC82", {"12.6", "0.15"}});
    s.Ratings.push_back({"EL84", {"6.3", "0.76"}});
    s.Ratings.push_back({"KT88", {"12.6", "1.6"}});
    s.Ratings.push_back({"PCL82", {"16", "0.45"}});
    s.Ratings.push_back({"PL84", {"15", "0.3"}});
    return s;
}

TPackSource RenamedShortHeading(const std::string& heading, const std::string& replacement)
{
    TPackSource s = ViewSource();
    for (auto& h : s.ShortHeadings)
        if (h == heading)
            h = replacement;
    return s;
}

void SetPictureWidth(datapack::TDatabase& db, const std::string& name, std::uint16_t width)
{
    for (const auto& e : datapack::ListPictures(db.BitmapData))
        if (e.Name == name) {
            const std::size_t at = e.DataOffset - 4; // Width, then Height, before the data
            db.BitmapData[at] = std::uint8_t(width & 0xFF);
            db.BitmapData[at + 1] = std::uint8_t(width >> 8);
            return;
        }
    throw std::runtime_error("no picture " + name);
}

} // namespace viewfixtures
