// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A tab with one column per heading of a loaded table: the Ratings and the
// Short data tabs. Columns start at their caption's width and widen to their
// texts; when the fill got to its end, a column that no row gave a text is
// hidden. Where the pack says where each row comes from, a last column,
// "Origin", says so.

#include "TubeTab.h"

#include <string>
#include <vector>

class QLabel;
class QTreeWidget;

namespace tubeview {

struct TValueList;

class TValueListTab : public TTubeTab {
    Q_OBJECT
public:
    void Fill(TShownTube& tube) override;
    void AddColumns() override;

protected:
    // The core function that fills the list: the rows of key, in the order
    // the list shows them; it throws, leaving in out what it had added.
    using TFillValues = void (TTubedataCore::*)(std::int32_t key, TValueList& out);
    // The list's headings before the first fill.
    using THeadings = std::vector<std::string> (*)(const datapack::TDatabase& db);
    // The origins of the rows of key, in the order the list shows them.
    using TOrigins = std::vector<std::string> (TTubedataCore::*)(std::int32_t key);
    TValueListTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent, const TLabels& labels,
                  const char* tabName, const char* listName, TFillValues fill, THeadings headings,
                  TOrigins origins);

private:
    QTreeWidget* List = nullptr;
    TFillValues FillValues;
    THeadings Headings;
    TOrigins Origins;

    // The headings with the origin column after them, where the pack has one.
    std::vector<std::string> Shown(std::vector<std::string> headings) const;
};

// The Ratings tab, filled from TTubedataCore::FillRatings.
class TRatingsTab : public TValueListTab {
    Q_OBJECT
public:
    TRatingsTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent);
};

// The Short data tab (typical operation, with Mu computed), filled from
// TTubedataCore::FillShortData. Below the list a link asks for the tube's
// plate curves (CurvesRequested).
class TShortDataTab : public TValueListTab {
    Q_OBJECT
public:
    TShortDataTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent);

    QLabel* labCurves = nullptr;
};

} // namespace tubeview
