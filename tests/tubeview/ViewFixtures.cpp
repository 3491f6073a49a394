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
