// SPDX-License-Identifier: GPL-3.0-or-later
#include "NameAudit.h"

#include "datapack/TextHelpers.h"

#include <map>

namespace tubeview {

// Matches the base name, upper-cased, against a fixed list of names for the family. For example
// "noval" becomes "NOVAL" and fits Noval.
bool BaseInFamily(std::string_view baseName, TBaseFamily family)
{
    const std::string name = datapack::UpperAscii(baseName);
    auto any = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == n)
                return true;
        return false;
    };
    switch (family) {
    case TBaseFamily::Loktal: return any({"B8G", "LOCTAL", "LOKTAL"});
    case TBaseFamily::Octal: return any({"OCTAL", "INTERNATIONAL OCTAL"});
    case TBaseFamily::Rimlock: return any({"RIMLOCK", "B8A"});
    case TBaseFamily::Noval: return any({"B9A", "NOVAL"});
    case TBaseFamily::Miniature7: return any({"B7G"});
    case TBaseFamily::Magnoval: return any({"MAGNOVAL", "B9D"});
    case TBaseFamily::Unknown: break;
    }
    // Reached for Unknown, so a family the name does not imply never yields a mismatch.
    return true;
}

// Returns every number in the text in order, e.g. "6.3 / 12.6" gives 6.3 and 12.6. A run takes
// digits and at most one point, so a second point starts a new number, and a minus sign is
// skipped.
std::vector<double> NumbersIn(std::string_view text)
{
    std::vector<double> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        // Skips any character that is neither a digit nor a point followed by a digit, so a lone
        // "." or "V." yields nothing.
        if (!(text[i] >= '0' && text[i] <= '9') && !(text[i] == '.' && i + 1 < text.size() && text[i + 1] >= '0' &&
                                                     text[i + 1] <= '9')) {
            ++i;
            continue;
        }
        std::size_t end = i;
        bool point = false;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || (text[end] == '.' && !point))) {
            point = point || text[end] == '.';
            ++end;
        }
        numbers.push_back(datapack::ParseValue(text.substr(i, end - i)));
        i = end;
    }
    return numbers;
}

namespace {

// The texts of one column over a tube's rating rows, the empty ones left out.
std::vector<std::string> ColumnTexts(const datapack::TDatabase& db, const std::vector<std::size_t>& rows, int column)
{
    std::vector<std::string> texts;
    // A column the table lacks comes as a negative index and gives no texts.
    if (column < 0)
        return texts;
    for (const auto r : rows) {
        // The column is offset by one because cell 0 holds the tube's key. A cell of 0 is empty;
        // any other value is expanded as a string reference.
        const auto v = db.Ratings().Rows[r][std::size_t(column) + 1];
        if (v != 0)
            texts.push_back(db.DataStrings.ExpandString(v));
    }
    return texts;
}

// Builds, for example, "Vh 6.3, 12.6" from "Vh" and {"6.3", "12.6"}.
std::string Joined(const char* heading, const std::vector<std::string>& texts)
{
    std::string s = heading;
    for (std::size_t i = 0; i < texts.size(); ++i)
        s += (i ? ", " : " ") + texts[i];
    return s;
}

} // namespace

// Decodes each designator and compares what its name implies with the pack. The heater is checked
// against the Vh or Ih numbers of its rating rows, and the base family against the basing's base
// name. Each finding holds the designator, the kind, the name's reading and the data's text.
std::vector<TNameFinding> AuditNames(const datapack::TDatabase& db)
{
    std::vector<TNameFinding> findings;
    const auto& ratings = db.Ratings();
    // Groups the rating rows by their key cell, which is looked up later through each designator's
    // DesString.
    std::map<std::int32_t, std::vector<std::size_t>> rowsOfKey;
    for (std::size_t r = 0; r < ratings.Rows.size(); ++r)
        rowsOfKey[ratings.Rows[r][0]].push_back(r);
    const int vh = ratings.HeadingIndex("Vh");
    const int ih = ratings.HeadingIndex("Ih");

    const auto& des = db.Designators();
    for (std::int32_t r = 0; r < des.Count; ++r) {
        const std::string text = des.DesignatorText(r);
        const TDesignation d = Decode(text);
        if (!d.Recognised())
            continue;

        const auto at = rowsOfKey.find(des.Items[std::size_t(r)].DesString);
        const std::vector<std::size_t> none;
        // A designator without rating rows gets an empty list, so no heater finding.
        const auto& rows = at == rowsOfKey.end() ? none : at->second;
        if (d.HeaterMeasure == THeaterMeasure::Volts || d.HeaterMeasure == THeaterMeasure::Amps) {
            const bool volts = d.HeaterMeasure == THeaterMeasure::Volts;
            const auto texts = ColumnTexts(db, rows, volts ? vh : ih);
            bool anyNumber = false, agrees = false;
            for (const auto& t : texts)
                for (const double x : NumbersIn(t)) {
                    anyNumber = true;
                    auto in = [&](double v) { return v >= d.HeaterLow && v <= d.HeaterHigh; };
                    agrees = agrees || in(x) || (volts && d.HeaterMayBeHalved && in(2 * x));
                }
            // A finding is made only if some number was read and none lies in
            // HeaterLow..HeaterHigh. For volts with HeaterMayBeHalved, twice the number also
            // counts, so a range of 12.6 to 12.6 accepts 6.3.
            if (anyNumber && !agrees)
                findings.push_back({text, "heater", d.Heater, Joined(volts ? "Vh" : "Ih", texts)});
        } else if (d.HeaterMeasure == THeaterMeasure::NoHeater) {
            const auto texts = ColumnTexts(db, rows, vh);
            bool heated = false;
            for (const auto& t : texts)
                for (const double x : NumbersIn(t))
                    heated = heated || x > 0;
            // A name that says no heater is contradicted by any positive Vh number.
            if (heated)
                findings.push_back({text, "heater", d.Heater, Joined("Vh", texts)});
        }

        // The base is checked only when the name implies a family and the designator has a basing.
        if (d.BaseFamily != TBaseFamily::Unknown && des.HasBasing(r)) {
            const std::string base = des.BaseName(r);
            if (!BaseInFamily(base, d.BaseFamily))
                findings.push_back({text, "base", d.Base, "base " + base + " (basing " + des.BasingName(r) + ")"});
        }
    }
    return findings;
}

} // namespace tubeview
