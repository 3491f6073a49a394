// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search window's result list. Choosing a row never scrolls the list
// sideways: a click on a long "Type" cell would otherwise carry the
// designator out of sight.

#include <QScrollBar>
#include <QTreeView>

class TResultView : public QTreeView {
public:
    using QTreeView::QTreeView;
    void scrollTo(const QModelIndex& index, ScrollHint hint) override
    {
        const int across = horizontalScrollBar()->value();
        QTreeView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(across);
    }
};
