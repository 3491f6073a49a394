// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultModel.h"

#include "datapack/TextHelpers.h"

#include <algorithm>
#include <numeric>

namespace paramsearch {

// The captions fix the column count for the model's whole life.
TResultModel::TResultModel(QStringList captions, QObject* parent)
    : QAbstractTableModel(parent), Headers(std::move(captions))
{
}

// A flat table: a valid parent has no children, so views see a single level.
int TResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Rows.size());
}

int TResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Headers.size());
}

QVariant TResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(Rows.size()) || index.column() >= int(Headers.size()))
        return {};
    if (role == Qt::DisplayRole)
        return Rows[std::size_t(index.row())][index.column()];
    return {};
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Headers.size())
        return {};
    if (role == Qt::DisplayRole)
        return Headers[section];
    // The heading's unit; a heading without one keeps the list's own tip.
    if (role == Qt::ToolTipRole) {
        const std::string tip = datapack::HeadingUnitTip(Headers[section].toStdString());
        // With no unit the empty QVariant lets the view show its own tip.
        if (!tip.empty())
            return QString::fromStdString(tip) + (HeadingHint.isEmpty() ? QString() : QLatin1Char('\n') + HeadingHint);
    }
    return {};
}

void TResultModel::Clear()
{
    // Rows are removed, not the model reset: a reset would also reset the
    // column widths, which a failed run leaves as they were.
    if (Rows.empty())
        return;
    // The empty check above keeps the last row index from being -1.
    beginRemoveRows(QModelIndex(), 0, int(Rows.size()) - 1);
    Rows.clear();
    endRemoveRows();
}

void TResultModel::Append(std::vector<QStringList> rows)
{
    if (rows.empty())
        return;
    // Shorter rows are padded with empty texts. Longer rows keep their extra fields, which Row()
    // returns but no column shows.
    for (auto& row : rows)
        while (row.size() < Headers.size())
            row.append(QString());
    const int first = int(Rows.size());
    // With 10 rows held and 5 arriving, rows 10 to 14 are announced.
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    std::move(rows.begin(), rows.end(), std::back_inserter(Rows));
    endInsertRows();
}

void TResultModel::Sort(const std::function<int(const QStringList&, const QStringList&)>& compare)
{
    // Only a permutation of indices is sorted, so compare sees every row in place. stable_sort
    // keeps equal rows in arrival order.
    std::vector<int> order(Rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(Rows[std::size_t(a)], Rows[std::size_t(b)]) < 0; });

    // Announced before Rows changes, so views still hold the old row numbers in their persistent
    // indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(Rows.size());
    std::vector<QStringList> sorted;
    sorted.reserve(Rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // newRowOf maps old row to new: for order {2, 0, 1}, row 2 becomes 0, row 0 becomes 1 and
        // row 1 becomes 2.
        newRowOf[std::size_t(order[i])] = int(i);
        sorted.push_back(std::move(Rows[std::size_t(order[i])]));
    }
    Rows = std::move(sorted);
    // Selection and current row follow their rows.
    const auto persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const auto& index : persistent)
        moved.append(index.isValid() ? createIndex(newRowOf[std::size_t(index.row())], index.column())
                                     : QModelIndex());
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace paramsearch
