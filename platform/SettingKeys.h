// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keys of everything the program remembers in its settings file
// (platform/UserSettings), in one place: the INI file's groups and names
// are the file format, so a key is spelt here once and every window reads
// and writes it through these names.

#include <QLatin1String>
#include <QString>

namespace ruzedo::settingkeys {

// The main window (app/fRuzeDo).
inline constexpr char MainGeometry[] = "MainWindow/Geometry";
inline constexpr char MainSplitter[] = "MainWindow/Splitter";
// The tube data frame's filter and the tube shown, kept by the main window.
inline constexpr char TubeFilter[] = "Tube/Filter";
inline constexpr char TubeShown[] = "Tube/Shown";

// The comparison window (tubeview/fCompare).
inline constexpr char CompareTubes[] = "Compare/Tubes";
inline constexpr char CompareGeometry[] = "Compare/Geometry";

// The "My tubes" window (mytubes/fMyTubes): its size and the matching
// limit.
inline constexpr char MyTubesGeometry[] = "MyTubes/Geometry";
inline constexpr char MyTubesSplitter[] = "MyTubes/Splitter";
inline constexpr char MyTubesLimit[] = "MyTubes/Limit";
// The "Curves and load line" window (tubeview/fCurves): its size and the
// last load: its kind, the supply and load of each kind (B+, ohms; three
// pairs), the bias.
inline constexpr char CurvesGeometry[] = "Curves/Geometry";
inline constexpr char CurvesKind[] = "Curves/Kind";
inline constexpr char CurvesLoads[] = "Curves/Loads";
inline constexpr char CurvesBias[] = "Curves/Bias";
inline constexpr char CurvesRk[] = "Curves/Rk";
inline constexpr char CurvesFixedVg1[] = "Curves/FixedVg1";
inline constexpr char CurvesClassAB[] = "Curves/ClassAB";
// The parametric search window (paramsearch/fParam).
inline constexpr char SearchGeometry[] = "Search/Geometry";
inline constexpr char SearchTolerance[] = "Search/Tolerance";
inline constexpr char SearchBlanksOK[] = "Search/BlanksOK";
inline constexpr char SearchPinoutChoice[] = "Search/PinoutChoice";
inline constexpr char SearchBase[] = "Search/Base";
inline constexpr char SearchBasing[] = "Search/Basing";
inline constexpr char SearchKind[] = "Search/Kind";
// One criterion of the search: Search/<parameter>/Match and .../Value.
inline constexpr char SearchCriterionMatch[] = "Match";
inline constexpr char SearchCriterionValue[] = "Value";
inline QString SearchCriterion(const char* parameter, const char* what)
{
    return QStringLiteral("Search/%1/%2").arg(QLatin1String(parameter), QLatin1String(what));
}

// The web search for a tube's data sheets (the user may edit it).
inline constexpr char WebSearchTemplate[] = "WebSearch/Template";

// A key as QSettings takes it.
inline QString Key(const char* key)
{
    return QLatin1String(key);
}

} // namespace ruzedo::settingkeys
