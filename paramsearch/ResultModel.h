// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of the result list: one text per result column. Rows arrive in
// one batch per run; sorting reorders them in place and keeps the
// selection on the same rows.

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <vector>

namespace paramsearch {

class TResultModel : public QAbstractTableModel {
public:
    explicit TResultModel(QStringList captions, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QStringList& Captions() const { return Headers; }
    // A line after each heading's unit in its tip (the list's own tip,
    // which the unit's would otherwise hide).
    void SetHeadingHint(const QString& hint) { HeadingHint = hint; }
    const QStringList& Row(int row) const { return Rows[std::size_t(row)]; }
    const QString& Text(int row, int column) const { return Rows[std::size_t(row)][column]; }

    void Clear();
    void Append(std::vector<QStringList> rows);
    // Ascending by compare(a, b) < 0; rows that compare equal keep their order.
    void Sort(const std::function<int(const QStringList&, const QStringList&)>& compare);

private:
    QStringList Headers;
    QString HeadingHint;
    std::vector<QStringList> Rows;
};

} // namespace paramsearch
