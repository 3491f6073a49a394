// SPDX-License-Identifier: GPL-3.0-or-later
#include "packwriter/Synth.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace packwriter {

namespace {

// splitmix64: small, and the same sequence on every platform.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : State(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return int(Next() % std::uint64_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::uint64_t State;
};

std::string Letter(TRandom& r)
{
    return std::string(1, char('A' + r.Below(26)));
}

// A type family such as "6SN7"; designators are families with endings.
std::string Stem(TRandom& r)
{
    std::string d = std::to_string(r.Below(r.Chance(70) ? 13 : 120));
    d += Letter(r);
    if (r.Chance(60))
        d += Letter(r);
    if (r.Chance(25))
        d += Letter(r);
    d += std::to_string(1 + r.Below(r.Chance(80) ? 9 : 99));
    return d;
}

std::string Designator(TRandom& r, const std::vector<std::string>& stems)
{
    static const char* const suffixes[] = {"",   "",   "",   "A",  "B",  "GT", "-GT", "-G",   "-A",
                                           "50", "00", "10", "20", "WA", "W",  "S",   " (RAF)"};
    return stems[std::size_t(r.Below(int(stems.size())))] + suffixes[r.Below(int(std::size(suffixes)))];
}

std::string Number(TRandom& r, int magnitude)
{
    // Three significant figures, as data book values mostly are.
    int v = r.Below(magnitude);
    int scale = 1;
    while (v >= 1000) {
        v /= 10;
        scale *= 10;
    }
    v *= scale;
    char text[32];
    switch (r.Below(4)) {
    case 0:
        std::snprintf(text, sizeof text, "%d.%d", v / 10, v % 10);
        break;
    case 1:
        std::snprintf(text, sizeof text, "%d", v);
        break;
    case 2:
        std::snprintf(text, sizeof text, "%d", (v / 5) * 5);
        break;
    default:
        std::snprintf(text, sizeof text, "%d.%02d", v / 100, v % 100);
        break;
    }
    return text;
}

// A round pin diagram: an outer ring and pins, some with label blocks.
datapack::TMonoPicture Drawing(TRandom& r, int width, int height, int pins)
{
    datapack::TMonoPicture p;
    p.Width = width;
    p.Height = height;
    p.Bits.assign(std::size_t(p.Stride() * height), 0);
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            p.Bits[std::size_t(y * p.Stride() + x / 8)] |= std::uint8_t(0x80u >> (x % 8));
    };
    const int cx = width / 2, cy = height / 2, radius = std::min(width, height) / 2 - 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 <= radius * radius && d2 >= (radius - 2) * (radius - 2))
                set(x, y);
        }
    for (int i = 0; i < pins; ++i) {
        // Pins on a circle, placed with a small integer table to stay
        // independent of the math library.
        static const int unit[12][2] = {{0, -100}, {50, -87}, {87, -50}, {100, 0},  {87, 50},   {50, 87},
                                        {0, 100},  {-50, 87}, {-87, 50}, {-100, 0}, {-87, -50}, {-50, -87}};
        const int px = cx + unit[i % 12][0] * (radius * 2 / 3) / 100;
        const int py = cy + unit[i % 12][1] * (radius * 2 / 3) / 100;
        const int pr = 4 + r.Below(4);
        for (int y = -pr; y <= pr; ++y)
            for (int x = -pr; x <= pr; ++x)
                if (x * x + y * y <= pr * pr)
                    set(px + x, py + y);
        if (r.Chance(70)) { // a "label": a few glyph-like strokes
            const int lx = px + 10, ly = py - 4;
            for (int g = 0; g < 3; ++g)
                for (int y = 0; y < 9; ++y)
                    for (int x = 0; x < 5; ++x)
                        if (r.Chance(35))
                            set(lx + g * 7 + x, ly + y);
        }
    }
    return p;
}

} // namespace

TPackSource SynthesizeSource(int scale)
{
    scale = std::max(scale, 1);
    TRandom r(0x5EED0001ull);
    TPackSource s;
    s.Notice = "SYNTHETIC TEST DATA - not real tube figures";
    s.Created = 45000.5; // 15 March 2023, noon

    const int baseCount = 23;
    std::vector<std::string> bases;
    for (int i = 0; i < baseCount; ++i)
        bases.push_back("SynBase" + std::to_string(i + 1));
    std::vector<std::string> functions;
    for (int i = 0; i < 48; ++i)
        functions.push_back("Synthetic function " + std::to_string(i + 1));

    const int basingCount = 371 * scale;
    for (int i = 0; i < basingCount; ++i) {
        TBasingSource b;
        b.Name = "SB" + std::to_string(i + 1);
        b.Base = bases[std::size_t(r.Below(baseCount))];
        if (r.Chance(85))
            b.Description = "Synthetic tube type " + std::to_string(1 + r.Below(120)) + " with " +
                            std::to_string(1 + r.Below(3)) + " systems";
        const int pins = 4 + r.Below(9);
        for (int p = 0; p < pins; ++p)
            if (r.Chance(90))
                b.Pins[std::size_t(2 + p)] = functions[std::size_t(r.Below(int(functions.size())))];
        if (r.Chance(15))
            b.Pins[0] = functions[std::size_t(r.Below(int(functions.size())))];
        s.Basings.push_back(std::move(b));
    }

    std::set<std::string> seen;
    const int designatorCount = 16998 * scale;
    std::vector<std::string> stems;
    for (int i = 0; i < designatorCount / 2; ++i)
        stems.push_back(Stem(r));
    while (int(s.Designators.size()) < designatorCount) {
        std::string d = Designator(r, stems);
        // Every generated letter is a capital, so no two differ only in case.
        if (!seen.insert(d).second)
            continue;
        TDesignatorSource row;
        row.Text = d;
        row.Basing = r.Chance(80) ? r.Below(basingCount) : -1;
        s.Designators.push_back(std::move(row));
    }
    auto anyDesignator = [&]() -> const std::string& {
        return s.Designators[std::size_t(r.Below(designatorCount))].Text;
    };

    for (int i = 0; i < 11352 * scale; ++i) {
        TSubstituteSource sub;
        sub.Tube = anyDesignator();
        sub.Substitute = anyDesignator();
        sub.Kind = static_cast<TSubstituteKind>(r.Below(4));
        s.Substitutes.push_back(std::move(sub));
    }

    s.RatingHeadings = {"Vh", "Ih", "VaMax", "Vg2Max", "VhkMax", "PaMax", "Pg2Max", "IkMax", "Cgk", "Cak", "Cga", "Notes"};
    const int ratingMagnitude[12] = {1300, 3000, 8000, 5000, 2000, 6000, 1500, 3000, 200, 200, 200, 0};
    for (int i = 0; i < 3180 * scale; ++i) {
        TValueRowSource row{anyDesignator(), {}};
        for (int c = 0; c < 12; ++c) {
            if (c == 11)
                row.Values.push_back(r.Chance(20) ? "Synthetic note " + std::to_string(r.Below(40)) : "");
            else
                row.Values.push_back(r.Chance(65) ? Number(r, ratingMagnitude[c]) : "");
        }
        s.Ratings.push_back(std::move(row));
    }

    s.ShortHeadings = {"Class", "Va",   "Vg2", "Vg1", "Ia",    "Ig2",  "Ra",   "S",    "Rk",
                       "Zout",  "Pout", "THD", "RMSin", "IRect", "Cout", "RSer", "Notes"};
    static const char* const classes[] = {"A", "A1", "AB1", "AB2", "B", "A triode", "AB1 push-pull"};
    const int shortMagnitude[17] = {0, 5000, 4000, 600, 3000, 300, 900000, 300, 50000, 90000, 1000, 100, 5000, 5000, 500, 2000, 0};
    for (int i = 0; i < 5186 * scale; ++i) {
        TValueRowSource row{anyDesignator(), {}};
        for (int c = 0; c < 17; ++c) {
            if (c == 0)
                row.Values.push_back(classes[r.Below(int(std::size(classes)))]);
            else if (c == 16)
                row.Values.push_back(r.Chance(15) ? "Synthetic remark " + std::to_string(r.Below(30)) : "");
            else if (c == 3)
                row.Values.push_back(r.Chance(60) ? "-" + Number(r, shortMagnitude[c]) : "");
            else
                row.Values.push_back(r.Chance(c == 6 || c == 7 ? 80 : 45) ? Number(r, shortMagnitude[c]) : "");
        }
        s.ShortData.push_back(std::move(row));
    }

    const int siteCount = std::min(59 * scale, MaxSites);
    for (int i = 0; i < siteCount; ++i)
        s.Sites.push_back({"Synthetic site " + std::to_string(i + 1),
                           "https://site" + std::to_string(i + 1) + ".invalid/"});
    static const char* const formats[] = {"PDF", "PDF", "PDF", "GIF", "HTML", "TIFF"};
    for (int i = 0; i < 22857 * scale; ++i) {
        TSheetSource sheet;
        sheet.Designator = anyDesignator();
        sheet.Site = r.Below(siteCount);
        sheet.Format = formats[r.Below(int(std::size(formats)))];
        // Addresses share their site's folder; each adds a short name of its own.
        sheet.Url = "https://site" + std::to_string(sheet.Site + 1) + ".invalid/sheets/" + std::to_string(r.Below(40)) +
                    "/" + std::to_string(i) + ".pdf";
        s.Sheets.push_back(std::move(sheet));
    }

    for (int i = 0; i < baseCount; ++i)
        s.Pictures.push_back({bases[std::size_t(i)], Drawing(r, 120, 120, 4 + r.Below(9))});
    for (int i = 0; i < basingCount; ++i)
        s.Pictures.push_back({s.Basings[std::size_t(i)].Name, Drawing(r, 300, 280, 4 + r.Below(9))});
    return s;
}

} // namespace packwriter
