// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchFixtures.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace searchfixtures {

using namespace packwriter;

const std::vector<std::string>& RatingHeadings()
{
    static const std::vector<std::string> h = {"Vh",     "Ih",    "VaMax", "Vg2Max", "VhkMax", "PaMax",
                                               "Pg2Max", "IkMax", "Cgk",   "Cak",    "Cga",    "Notes"};
    return h;
}

const std::vector<std::string>& ShortHeadings()
{
    static const std::vector<std::string> h = {"Class", "Va",   "Vg2", "Vg1",   "Ia",    "Ig2",  "Ra",   "S",    "Rk",
                                               "Zout",  "Pout", "THD", "RMSin", "IRect", "Cout", "RSer", "Notes"};
    return h;
}

namespace {

TValueRowSource Row(const std::string& designator, const std::vector<std::string>& headings,
                    const std::vector<std::pair<std::string, std::string>>& values)
{
    TValueRowSource row{designator, std::vector<std::string>(headings.size())};
    for (const auto& [heading, value] : values) {
        const auto at = std::find(headings.begin(), headings.end(), heading);
        if (at == headings.end())
            throw std::invalid_argument("no heading " + heading);
        row.Values[std::size_t(at - headings.begin())] = value;
    }
    return row;
}

} // namespace

TValueRowSource RatingRow(const std::string& designator, const std::vector<std::pair<std::string, std::string>>& values)
{
    return Row(designator, RatingHeadings(), values);
}

TValueRowSource ShortRow(const std::string& designator, const std::vector<std::pair<std::string, std::string>>& values)
{
    return Row(designator, ShortHeadings(), values);
}

TPackSource MatchSource()
{
    TPackSource s;
    s.Notice = "Search test data";
    s.Created = 45000;
    s.Basings = {{"9A", "B9A", "Double triode", {}}, {"7AC", "Octal", "", {}}, {"9AJ", "B9A", "Triode pentode", {}}};
    s.Designators = {{"A299", 0}, {"A300", 0}, {"A301", 1}, {"ABLANK", 2}, {"ANONE", -1}, {"ATWO", 1},
                     {"C1", -1},  {"C2", -1},  {"C3", -1},  {"C4", -1},     {"P0", -1},    {"P89", -1},
                     {"P90", -1}, {"P99", -1}, {"P100", -1}, {"P101", -1}, {"P110", -1},  {"P111", -1},
                     {"V63", 0}};
    s.RatingHeadings = RatingHeadings();
    // ATWO's two rows lie apart: the scan takes rows in table order.
    s.Ratings = {RatingRow("A300", {{"Vh", "6.3V"}, {"VaMax", "300"}}),
                 RatingRow("P89", {{"PaMax", "89"}}),
                 RatingRow("ATWO", {{"VaMax", "500"}, {"Notes", "first row"}}),
                 RatingRow("A299", {{"Vh", "12.6"}, {"VaMax", "299"}}),
                 RatingRow("A301", {{"VaMax", "301"}}),
                 RatingRow("ABLANK", {{"Vh", "5"}}),
                 RatingRow("P90", {{"PaMax", "90"}}),
                 RatingRow("P99", {{"PaMax", "99"}}),
                 RatingRow("P100", {{"PaMax", "100"}}),
                 RatingRow("ATWO", {{"VaMax", "250"}, {"Notes", "second row"}}),
                 RatingRow("P101", {{"PaMax", "101"}}),
                 RatingRow("P110", {{"PaMax", "110"}}),
                 RatingRow("P111", {{"PaMax", "111"}}),
                 RatingRow("P0", {{"PaMax", "0"}}),
                 RatingRow("V63", {{"Vh", "63"}})};
    s.ShortHeadings = ShortHeadings();
    s.ShortData = {ShortRow("C1", {{"Ra", "10000"}, {"S", "2.5"}}), ShortRow("C2", {{"S", "2"}}),
                   ShortRow("C3", {{"Ra", "0"}, {"S", "3"}}),       ShortRow("C4", {{"Ra", "7,700"}, {"S", "2.2"}}),
                   ShortRow("ANONE", {{"Class", "A"}, {"Va", "250"}}),
                   ShortRow("A300", {{"Class", "A"}, {"Ra", "62500"}, {"S", "1.6"}})};
    return s;
}

TPackSource NumberedSource(int count)
{
    TPackSource s;
    s.Notice = "Numbered test data";
    s.Created = 45000;
    s.Basings = {{"9A", "B9A", "Double triode", {}}};
    s.RatingHeadings = RatingHeadings();
    s.ShortHeadings = ShortHeadings();
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "D%04d", i);
        s.Designators.push_back({name, 0});
        s.Ratings.push_back(RatingRow(name, {{"VaMax", std::to_string(i)}}));
    }
    return s;
}

} // namespace searchfixtures
