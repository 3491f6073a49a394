// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of the "My tubes" list: the items read last, those the filter
// keeps, in list order. A model rather than an item per row, so that a
// keystroke of the filter over thousands of items costs one reset, not a
// rebuilt list.

#include "stock/Stock.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

class TItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { ColTube, ColType, ColCount, ColMaker, ColCondition, ColLocation, ColBought, ColNotes, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // items outlives the model's use of it (the window's list); rows index it.
    void Show(const std::vector<stock::TItem>& items, std::vector<std::size_t> rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The item of a row; its id; the row of an id (-1 when not listed).
    const stock::TItem& ItemAt(int row) const { return (*Items)[Rows[std::size_t(row)]]; }
    std::int64_t IdAt(int row) const { return ItemAt(row).Id; }
    int RowOf(std::int64_t id) const;

private:
    const std::vector<stock::TItem>* Items = nullptr;
    std::vector<std::size_t> Rows;
};
