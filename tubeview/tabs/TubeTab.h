// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One tab of the tube data frame. The frame routes the designator it shows
// to its tabs in order (Fill); each tab asks the tube data core for its own
// data through one function, renders it and keeps its lamp: -1 before the
// first designator, 0 dark (no data), 1 lit. A fill that fails leaves what
// the tab had rendered so far and lets the error go on, so the tabs after it
// keep what they showed before.
//
// A new tab is a class derived from this one (its labels, its controls, its
// Fill) and one line in the frame's list of tabs.

#include "TabSupport.h"
#include "datapack/Database.h"

#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QTabWidget;

namespace tubeview {

class TTubedataCore;

// The designator being shown and its rows, looked up once, when the first
// tab asks for them: an unknown designator fails at the first tab that
// needs it, after the tabs before it have rendered.
class TShownTube {
public:
    TShownTube(TTubedataCore& core, const QString& designator) : Core(core), Text(designator) {}
    const QString& Designator() const { return Text; }
    // The designator's row (FindDesignator); throws.
    std::int32_t Row();
    // Its key in the designator string table (DesignatorKey); throws.
    std::int32_t Key();

private:
    TTubedataCore& Core;
    QString Text;
    std::optional<std::int32_t> RowFound, KeyFound;
};

class TTubeTab : public QWidget {
    Q_OBJECT
public:
    // db and core outlive the tab. parent: the frame's tab widget, so that
    // the tab measures its texts in the frame's font from the start.
    // What the frame shows of a tab: its caption, and the lamp above it
    // (object name, tip).
    struct TLabels {
        const char* Caption;
        const char* LampName;
        const char* LampTip;
    };
    TTubeTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent, const TLabels& labels);

    QString Caption() const { return tr(Labels.Caption); }
    const char* LampName() const { return Labels.LampName; }
    QString LampTip() const { return tr(Labels.LampTip); }

    // Fills the tab for tube. Throws; what was rendered before stays.
    virtual void Fill(TShownTube& tube) = 0;
    // Columns from the loaded headings, where the tab has such columns.
    virtual void AddColumns() {}

    // -1 before the first designator, 0 dark, 1 lit.
    int Lamp() const { return LampState; }
    // The tab lists something (also when its fill stopped part way).
    bool HasData() const { return Listed; }

signals:
    void LampChanged(int state);
    // The user asks for another tube, or for the tubes of a pinout, or for
    // a web search for the tube shown.
    void ShowDesignatorRequested(const QString& designator);
    void PinoutListRequested(const QString& basingName);
    void WebSearchRequested();
    // The user adds tubes of the tab's lists to the comparison.
    void AddToComparisonRequested(const QStringList& designators);
    // The user asks for the plate curves of the tube shown.
    void CurvesRequested();

protected:
    void SetLamp(int state);
    void SetListed(bool listed) { Listed = listed; }

    // A list of rows: fill adds them (and throws, leaving what it added),
    // texts gives a row's cells. The rows are shown, and then also runs,
    // however far the fill got; the lamp follows when it got to its end.
    template <typename Row, typename FillRows, typename Texts>
    void FillRowList(QTreeWidget* list, int minimum, FillRows fill, Texts texts, const std::function<void()>& also = {})
    {
        std::vector<Row> rows;
        tabs::Staged(rows, fill, [&](const std::vector<Row>& out, bool complete) {
            tabs::TUpdateBracket bracket(list);
            list->clear();
            std::vector<QStringList> shown;
            for (const Row& row : out)
                shown.push_back(texts(row));
            tabs::FillFitted(list, shown, minimum);
            SetListed(!out.empty());
            if (also)
                also();
            if (complete)
                SetLamp(HasData() ? 1 : 0);
        });
    }

    const datapack::TDatabase& Db;
    TTubedataCore& Core;

private:
    TLabels Labels;
    int LampState = -1;
    bool Listed = false;
};

} // namespace tubeview
