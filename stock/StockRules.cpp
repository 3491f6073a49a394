// SPDX-License-Identifier: GPL-3.0-or-later
// What the stock says and proposes without the database: the comparison
// with a reference, the spread and the proposals of matched sets, the
// summary line, the filter as you type, the file's place.
#include "stock/Stock.h"
#include "stock/StockCsv.h"

#include <algorithm>
#include <set>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <numeric>

namespace stock {
namespace {

char Fold(char c)
{
    // ASCII-only lower-casing, as in the CSV reader.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The designator as the filter compares it: lower case, no spaces or hyphens.
void DesignatorKey(std::string_view text, std::string& out)
{
    // out is cleared so a reused buffer starts empty. "EL-34" gives "el34", and "6L6 GC" gives
    // "6l6gc".
    out.clear();
    for (char c : text)
        if (c != ' ' && c != '-' && c != '\t')
            out += Fold(c);
}

bool HoldsFolded(std::string_view text, std::string_view folded)
{
    // folded must already be lower case; only text is folded here. An empty needle matches any
    // text.
    if (folded.empty())
        return true;
    return std::search(text.begin(), text.end(), folded.begin(), folded.end(),
                       [](char a, char b) { return Fold(a) == b; }) != text.end();
}

// (max - min) / mean of one figure; empty when a member lacks it. Summed
// in order of size, so that the same members in any order give the same bits.
std::optional<double> FigureSpread(const std::vector<const TMeasurement*>& members,
                                   std::optional<double> TMeasurement::*figure)
{
    if (members.empty())
        return std::nullopt;
    std::vector<double> values;
    values.reserve(members.size());
    for (const auto* m : members) {
        const auto& v = m->*figure;
        if (!v)
            return std::nullopt;
        values.push_back(*v);
    }
    // Sorting yields lo and hi and fixes the order of the sum. For Ia values 12, 10 and 11, the
    // spread is (12 - 10) / 11, about 0.18.
    std::sort(values.begin(), values.end());
    const double lo = values.front(), hi = values.back();
    // Equal values give 0 even when their mean is 0.
    if (hi == lo)
        return 0.0;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    // A mean of 0 or less with unequal values gives infinity, which no finite limit accepts.
    return mean > 0 ? (hi - lo) / mean : std::numeric_limits<double>::infinity();
}

TSpread SpreadOfMembers(const std::vector<const TMeasurement*>& members)
{
    return {FigureSpread(members, &TMeasurement::Ia), FigureSpread(members, &TMeasurement::S)};
}

// The figure a set is ranked by: its worst spread; infinite without any.
double Score(const TSpread& spread)
{
    if (!spread.Ia && !spread.S)
        return std::numeric_limits<double>::infinity();
    // A missing figure counts as 0 here. A spread of Ia 0.05 and S 0.08 scores 0.08.
    return std::max(spread.Ia.value_or(0), spread.S.value_or(0));
}

// How far apart two measurements are: the larger relative difference of
// the figures both have; infinite when they share none.
double Distance(const TMeasurement& a, const TMeasurement& b)
{
    // -1 marks that no figure is shared yet. For Ia values of 10 and 12, the mean is 11 and the
    // distance is 2 / 11, about 0.18.
    double worst = -1;
    for (auto figure : {&TMeasurement::Ia, &TMeasurement::S}) {
        const auto &x = a.*figure, &y = b.*figure;
        if (!x || !y)
            continue;
        const double mean = (*x + *y) / 2;
        worst = std::max(worst, *x == *y ? 0.0 : mean > 0 ? std::fabs(*x - *y) / mean
                                                           : std::numeric_limits<double>::infinity());
    }
    return worst < 0 ? std::numeric_limits<double>::infinity() : worst;
}

const char* CountWord(int n)
{
    static const char* const Words[] = {"no",    "one",   "two",  "three", "four", "five", "six",
                                        "seven", "eight", "nine", "ten",   "eleven", "twelve"};
    // Numbers above twelve, and negative numbers, are written as digits by Counted.
    return n >= 0 && n <= 12 ? Words[n] : nullptr;
}

std::string Counted(int n, const char* what)
{
    const char* word = CountWord(n);
    // Counted(2, "pair") gives "two matched pairs", and Counted(13, "quad") gives "13 matched
    // quads".
    return (word ? std::string(word) : std::to_string(n)) + " matched " + what + (n == 1 ? "" : "s");
}

std::string Percent(double measured, double reference)
{
    // The result is rounded to a whole percent, so 9.5 of 10 gives "95 %". The caller guarantees a
    // positive reference.
    return std::to_string(std::lround(100 * measured / reference)) + " %";
}

std::string PointText(const TTestPoint& p)
{
    std::string text = "Va " + FigureText(p.Va) + " V";
    if (p.Vg2)
        text += ", Vg2 " + FigureText(*p.Vg2) + " V";
    return text + ", Vg1 " + FigureText(p.Vg1) + " V";
}

bool SamePoint(const TTestPoint& a, const TTestPoint& b)
{
    // Each voltage may differ by 2 % of the larger value plus 0.05 V, so a Va of 250 and 252 count
    // as the same point. Vg2 is compared only when both points have it.
    auto near = [](double x, double y) { return std::fabs(x - y) <= 0.02 * std::max(std::fabs(x), std::fabs(y)) + 0.05; };
    return near(a.Va, b.Va) && near(a.Vg1, b.Vg1) && (!a.Vg2 || !b.Vg2 || near(*a.Vg2, *b.Vg2));
}

} // namespace

TSpread SpreadOf(const std::vector<TMeasurement>& members)
{
    // The pointers point into members and are used only during this call.
    std::vector<const TMeasurement*> pointers;
    for (const auto& m : members)
        pointers.push_back(&m);
    return SpreadOfMembers(pointers);
}

std::vector<std::string> CompareWithReference(const TMeasurement& m, const TReference& ref)
{
    std::vector<std::string> lines;
    // A figure taken at another point than the reference's is no fraction
    // of it worth reading without saying so.
    const std::string elsewhere =
        ref.Point.Va > 0 && !SamePoint(m.Point, ref.Point)
            ? " (measured at " + PointText(m.Point) + "; the " + ref.Origin + "'s point is " + PointText(ref.Point) + ")"
            : std::string();
    auto line = [&](const char* name, const char* unit, const std::optional<double>& measured,
                    const std::optional<double>& reference) {
        // A figure appears only when both sides have it and the reference is above 0.
        if (!measured || !reference || *reference <= 0)
            return;
        lines.push_back(std::string(name) + " " + FigureText(*measured) + " " + unit + " = " +
                        Percent(*measured, *reference) + " of the " + ref.Origin + "'s " + FigureText(*reference) +
                        elsewhere);
    };
    line("Ia", "mA", m.Ia, ref.Ia);
    line("S", "mA/V", m.S, ref.S);
    return lines;
}

std::vector<TMeasurement> OutsideSets(const std::vector<TMeasurement>& measurements,
                                      const std::vector<TMatchedSet>& sets)
{
    std::set<std::int64_t> matched;
    for (const auto& set : sets)
        matched.insert(set.Members.begin(), set.Members.end());
    std::vector<TMeasurement> free;
    for (const auto& m : measurements)
        if (matched.count(m.Id) == 0)
            free.push_back(m);
    return free;
}

std::vector<TProposal> ProposeSets(const std::vector<TMeasurement>& measurements, int size, double limit)
{
    // The sets are built greedily. Each round tries every free candidate as an anchor and fills a
    // set from its nearest neighbours on other free tubes. It keeps sets whose spreads stay within
    // the limit and takes the lowest score. It then marks that set's tubes as used and repeats
    // until no set can be formed.
    if (size != 2 && size != 4)
        throw TStockError("a matched set is a pair (2) or a quad (4), not " + std::to_string(size));
    // The negated test also rejects NaN, which fails every comparison.
    if (!(limit >= 0) || !std::isfinite(limit))
        throw TStockError("the limit of the spread must be 0 or more");

    // The tube a measurement is of: the item and the tube's mark; an
    // unmarked tube of an item is the item's one tube.
    std::map<std::pair<std::int64_t, std::string>, int> tubeIds;
    std::vector<int> tubeOf(measurements.size());
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        const auto& m = measurements[i];
        // A measurement without an item gets a key of its own from its index, so it is a tube
        // alone.
        const auto key = m.ItemId ? std::pair{m.ItemId, m.Tube} : std::pair{-std::int64_t(i) - 1, std::string()};
        // emplace keeps the existing number for a tube seen before; a new tube gets the next
        // number.
        tubeOf[i] = tubeIds.emplace(key, int(tubeIds.size())).first->second;
        // Only measurements with Ia or S can join a set.
        if (m.Ia || m.S)
            candidates.push_back(i);
    }

    // Every candidate's neighbours near enough to share a set, nearest first.
    // Two members of a set within the limit differ by at most twice it
    // relative to their own mean, so nothing farther is worth keeping.
    const double reach = 2 * limit + 1e-12;
    std::vector<std::vector<std::pair<double, std::size_t>>> near(measurements.size());
    for (std::size_t a : candidates) {
        for (std::size_t b : candidates) {
            if (a == b || tubeOf[a] == tubeOf[b])
                continue;
            // Distance is infinite when two measurements share no figure, so such pairs never
            // become neighbours.
            const double d = Distance(measurements[a], measurements[b]);
            if (d <= reach)
                near[a].emplace_back(d, b);
        }
        // Sorted by distance and then by index, so the order is fixed.
        std::sort(near[a].begin(), near[a].end());
    }

    std::vector<bool> tubeUsed(tubeIds.size(), false);
    std::vector<TProposal> proposals;
    for (;;) {
        double bestScore = std::numeric_limits<double>::infinity();
        std::vector<std::size_t> best;
        TSpread bestSpread;
        for (std::size_t a : candidates) {
            if (tubeUsed[std::size_t(tubeOf[a])])
                continue;
            // Around the anchor, and with the anchor as the least of the set.
            for (int side = 0; side < (size == 2 ? 1 : 2); ++side) {
                std::vector<std::size_t> set{a};
                std::vector<int> tubes{tubeOf[a]};
                for (const auto& [d, b] : near[a]) {
                    if (int(set.size()) == size)
                        break;
                    if (tubeUsed[std::size_t(tubeOf[b])] ||
                        std::find(tubes.begin(), tubes.end(), tubeOf[b]) != tubes.end())
                        continue;
                    if (side == 1) {
                        const auto& ma = measurements[a];
                        const auto& mb = measurements[b];
                        // S decides when both measurements have it, and otherwise Ia does. With
                        // neither figure shared, the neighbour is skipped.
                        const bool above = ma.S && mb.S ? *mb.S >= *ma.S : ma.Ia && mb.Ia && *mb.Ia >= *ma.Ia;
                        if (!above)
                            continue;
                    }
                    set.push_back(b);
                    tubes.push_back(tubeOf[b]);
                }
                // An anchor without enough free neighbours gives no set.
                if (int(set.size()) != size)
                    continue;
                std::vector<const TMeasurement*> members;
                for (std::size_t i : set)
                    members.push_back(&measurements[i]);
                const TSpread spread = SpreadOfMembers(members);
                // A spread that is absent because some member lacks the figure does not block the
                // set.
                if ((spread.Ia && *spread.Ia > limit) || (spread.S && *spread.S > limit))
                    continue;
                const double score = Score(spread);
                // Sorting the indices lets a tie in score go to the smaller index list, whichever
                // anchor found it.
                std::sort(set.begin(), set.end());
                if (score < bestScore || (score == bestScore && set < best)) {
                    bestScore = score;
                    best = set;
                    bestSpread = spread;
                }
            }
        }
        // Every round that goes on marks at least two tubes as used, so the loop ends.
        if (best.empty())
            break;
        TProposal proposal;
        for (std::size_t i : best) {
            tubeUsed[std::size_t(tubeOf[i])] = true;
            proposal.Members.push_back(measurements[i].Id);
        }
        proposal.Spread = bestSpread;
        proposals.push_back(std::move(proposal));
    }
    // Being stable, the sort keeps equal scores in the order they were found.
    std::stable_sort(proposals.begin(), proposals.end(),
                     [](const TProposal& a, const TProposal& b) { return Score(a.Spread) < Score(b.Spread); });
    return proposals;
}

std::string SummaryText(const TStockSummary& summary)
{
    if (summary.Tubes <= 0)
        return std::string();
    // With 12 tubes, 2 pairs and 1 quad, the text is "In your stock: 12 (two matched pairs, one
    // matched quad)".
    std::string text = "In your stock: " + std::to_string(summary.Tubes);
    std::vector<std::string> sets;
    if (summary.Pairs > 0)
        sets.push_back(Counted(summary.Pairs, "pair"));
    if (summary.Quads > 0)
        sets.push_back(Counted(summary.Quads, "quad"));
    if (!sets.empty()) {
        text += " (" + sets.front();
        for (std::size_t i = 1; i < sets.size(); ++i)
            text += ", " + sets[i];
        text += ")";
    }
    return text;
}

std::vector<std::size_t> FilterItems(const std::vector<TItem>& items, std::string_view text)
{
    std::string key, folded, designator;
    DesignatorKey(text, key);
    for (char c : text)
        folded += Fold(c);
    while (!folded.empty() && (folded.back() == ' ' || folded.back() == '\t'))
        folded.pop_back();
    while (!folded.empty() && (folded.front() == ' ' || folded.front() == '\t'))
        folded.erase(0, 1);

    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        bool hit = folded.empty();
        // The key is empty when the text holds only hyphens or blanks. For "-", the designator
        // search is skipped, but "-" is still sought in the other fields.
        if (!hit && !key.empty()) {
            DesignatorKey(item.Designator, designator);
            hit = designator.find(key) != std::string::npos;
            if (!hit && !item.Type.empty()) {
                DesignatorKey(item.Type, designator);
                hit = designator.find(key) != std::string::npos;
            }
        }
        if (!hit && !folded.empty())
            hit = HoldsFolded(item.Maker, folded) || HoldsFolded(item.Location, folded) ||
                  HoldsFolded(item.Condition, folded) || HoldsFolded(item.Notes, folded);
        if (hit)
            hits.push_back(i);
    }
    return hits;
}

std::string DefaultStockPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // An XDG variable that is not an absolute path is to be ignored.
    if (data && data[0] == '/')
        base = data;
    else {
        const char* home = std::getenv("HOME");
        // A HOME that is set but empty counts as unset.
        if (!home || !*home)
            throw TStockError("Cannot find the stock's folder: neither XDG_DATA_HOME nor HOME is set");
        base = std::string(home) + "/.local/share";
    }
    return base + "/ruzedo/stock.sqlite";
}

} // namespace stock
