#pragma once
// A tab with one column per heading of a loaded table: the Ratings and the
// Short data tabs. Columns start at their caption's width and widen to their
// texts; when the fill got to its end, a column that no row gave a text is
// hidden.

#include "TubeTab.h"

#include <string>
#include <vector>

class QTreeWidget;

namespace tubeview {

struct TValueList;

class TValueListTab : public TTubeTab {
    Q_OBJECT
public:
    void Fill(TShownTube& tube) override;
    void AddColumns() override;

protected:
    TValueListTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent, const TLabels& labels,
                  const char* tabName, const char* listName);
    // The rows of key, in the order the list shows them; throws, leaving
    // in out what it had added.
    virtual void FillValues(std::int32_t key, TValueList& out) = 0;
    // The list's headings before the first fill.
    virtual std::vector<std::string> Headings() const = 0;

private:
    QTreeWidget* List = nullptr;
};

// The Ratings tab, filled from TTubedataCore::FillRatings.
class TRatingsTab : public TValueListTab {
    Q_OBJECT
public:
    TRatingsTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent);

protected:
    void FillValues(std::int32_t key, TValueList& out) override;
    std::vector<std::string> Headings() const override;
};

// The Short data tab (typical operation, with Mu computed), filled from
// TTubedataCore::FillShortData.
class TShortDataTab : public TValueListTab {
    Q_OBJECT
public:
    TShortDataTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent);

protected:
    void FillValues(std::int32_t key, TValueList& out) override;
    std::vector<std::string> Headings() const override;
};

} // namespace tubeview
