// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tabs of the tube data frame share: list making and fitting, the
// staged render, F1 on a control with its own help topic.

#include "platform/Settings.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QEvent;
class QMouseEvent;
class QImage;
class QObject;
class QTreeWidget;

namespace datapack {
class TDatabase;
}

namespace tubeview::tabs {

inline constexpr const char* BrowserFailedText =
    RUZEDO_PRODUCT_NAME " was not able to start up your web browser.  "
    "Please ensure the web browser is installed correctly.";
inline constexpr const char* SearchWebText = "Search the web for data sheets";

inline QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

// Text width + 14: the width a column needs for text.
int TextWidth(const QWidget* list, const QString& text);

// A list of rows for a tab: one selected row, no editing, no sorting.
QTreeWidget* MakeList(QWidget* parent, const char* name);
// A tab holding one list: returns the list.
QTreeWidget* AddList(QWidget* tab, const char* tabName, const char* listName);
// Sets the list's columns to headings, keeping those already right.
void EnsureColumns(QTreeWidget* list, const std::vector<std::string>& headings);
// Fills list with rows; each column starts at its caption's width (at least
// minimum) and widens to its texts.
void FillFitted(QTreeWidget* list, const std::vector<QStringList>& rows, int minimum);

// A tab's "The database has no ... for X." line, hidden until asked for:
// a panel (a row layout, for a button beside the line) and its label.
struct TNothingPanel {
    QWidget* Panel = nullptr;
    QLabel* Line = nullptr;
};
TNothingPanel MakeNothingPanel(QWidget* parent, const char* panelName, const char* lineName);
// Shows the panel with text when nothing is listed, else hides it.
void ShowNothing(const TNothingPanel& panel, bool nothing, const QString& text);

// Begin-update / end-update of a widget, ended also when an error leaves.
class TUpdateBracket {
public:
    // Restores the widget's own setting, not the one it inherits: while a
    // tab page is switched in, its parent's updates are off for a moment.
    explicit TUpdateBracket(QWidget* w) : Widget(w), Was(!w->testAttribute(Qt::WA_ForceUpdatesDisabled))
    {
        w->setUpdatesEnabled(false);
    }
    ~TUpdateBracket() { Widget->setUpdatesEnabled(Was); }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    QWidget* Widget;
    bool Was;
};

// Renders a step's output also when the step failed part way, then lets
// the error go on.
template <typename T, typename Compute, typename Render>
void Staged(T& out, Compute compute, Render render)
{
    try {
        compute(out);
    } catch (...) {
        render(out, false);
        throw;
    }
    render(out, true);
}

// A label that reports a left click (the "Filter" header, the pinout link).
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The grey headers above the frame's two sides.
void HeaderColours(QLabel* label);

// F1 on a control with a help topic of its own opens that topic (for an
// event filter installed on such controls); true when it took the key.
bool OwnTopicKey(QObject* watched, QEvent* event);

// The named picture of the pack as a two-colour image, black on white; a
// name the pack lacks leaves target as it was. Throws on a damaged picture.
void DecodePicture(const datapack::TDatabase& db, const QString& name, QImage& target);

} // namespace tubeview::tabs
