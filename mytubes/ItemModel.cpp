// SPDX-License-Identifier: GPL-3.0-or-later
#include "ItemModel.h"

void TItemModel::Show(const std::vector<stock::TItem>& items, std::vector<std::size_t> rows)
{
    // Between the begin and end of the reset the view holds no index, so the pointer and rows can
    // be swapped. Only a pointer to items is kept, so that vector must not change while Rows index
    // it.
    beginResetModel();
    Items = &items;
    Rows = std::move(rows);
    endResetModel();
}

int TItemModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the root has rows, one per entry of Rows.
    return parent.isValid() ? 0 : int(Rows.size());
}

int TItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TItemModel::data(const QModelIndex& index, int role) const
{
    // The row check guards Rows; an unknown column falls to the empty default below.
    if (!index.isValid() || index.row() >= int(Rows.size()))
        return {};
    const stock::TItem& item = ItemAt(index.row());
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColTube: return text(item.Designator);
        case ColType: return text(item.Type);
        case ColCount: return QString::number(item.Count);
        case ColMaker: return text(item.Maker);
        case ColCondition: return text(item.Condition);
        case ColLocation: return text(item.Location);
        case ColBought: return text(item.Bought);
        case ColNotes: return text(item.Notes);
        default: return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == ColCount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) {
        // An empty Type means the designator was not linked to a database type.
        if (index.column() == ColType && item.Type.empty())
            return tr("Not found in the database");
        if (index.column() == ColNotes && !item.Notes.empty())
            return text(item.Notes);
    }
    return {};
}

QVariant TItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        // Indexed by TColumn, so the order must follow the enum. QT_TR_NOOP only marks the texts;
        // tr translates them at each call.
        static const char* const headings[ColumnCount] = {
            QT_TR_NOOP("Tube"),      QT_TR_NOOP("Type"),     QT_TR_NOOP("Count"),  QT_TR_NOOP("Maker"),
            QT_TR_NOOP("Condition"), QT_TR_NOOP("Location"), QT_TR_NOOP("Bought"), QT_TR_NOOP("Notes")};
        return section >= 0 && section < ColumnCount ? tr(headings[section]) : QVariant();
    }
    if (role == Qt::ToolTipRole && section == ColType)
        return tr("The database's type the name was found as; double-click to show it");
    return {};
}

int TItemModel::RowOf(std::int64_t id) const
{
    // A linear search over the shown rows only, so an item the filter hides gives -1. With Rows
    // empty the loop never reads Items.
    for (std::size_t r = 0; r < Rows.size(); ++r)
        if ((*Items)[Rows[r]].Id == id)
            return int(r);
    return -1;
}
