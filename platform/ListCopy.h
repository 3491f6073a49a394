// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lists as text for a spreadsheet: every list of the program copies the
// same way. Ctrl+C copies the selected rows, "Copy all" in the list's
// context menu every row; both put the column headings first, so a paste
// into a spreadsheet keeps its columns named.
//
// The text is tab-separated: the shown columns in their shown order, one
// line per row ending in "\n". A tree's rows come depth first, each child
// after its parent. A tab or line break inside a cell becomes a space, the
// one change that keeps the columns and rows of the paste whole.

#include <QString>

class QAbstractItemView;
class QAction;
class QMenu;

namespace ruzedo {

// The heading line, then the selected rows (selectedOnly) or all rows.
// Nothing selected: the heading line alone.
QString ListAsTsv(const QAbstractItemView* view, bool selectedOnly);

// Ctrl+C on view copies its selected rows (nothing selected: the clipboard
// is left alone). "Copy all" is appended to menu; without a menu, the view
// gets one of its own on a right click (named after the view plus
// "Popup"). Returns the "Copy all" action.
QAction* InstallListCopy(QAbstractItemView* view, QMenu* menu = nullptr);

} // namespace ruzedo
