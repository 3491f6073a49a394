// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListCopy.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QTreeView>

#include <functional>

namespace ruzedo {

namespace {

// Only tree and table views have a header that gives the visual order and hidden sections; any
// other view falls back to every model column in model order.
const QHeaderView* HeaderOf(const QAbstractItemView* view)
{
    if (const auto* tree = qobject_cast<const QTreeView*>(view))
        return tree->header();
    if (const auto* table = qobject_cast<const QTableView*>(view))
        return table->horizontalHeader();
    return nullptr;
}

QString Cell(const QVariant& value)
{
    QString text = value.toString();
    // Tab, line feed and carriage return each become a space, so one cell stays one field on one
    // line; "a\tb" gives "a b".
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

void CopyText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// Ctrl+C on the list it watches. Taken at the shortcut stage too, so that
// a window's own Ctrl+C shortcut cannot run instead.
class TCopyKey : public QObject {
public:
    // The filter is parented to the view, so it is destroyed with it.
    explicit TCopyKey(QAbstractItemView* view) : QObject(view), View(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing a
        // shortcut; returning true swallows both events.
        if (watched == View && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            event->accept();
            // Only the KeyPress copies, and only with a selection, so an empty selection leaves
            // the clipboard unchanged.
            if (event->type() == QEvent::KeyPress && View->selectionModel() &&
                View->selectionModel()->hasSelection())
                CopyText(ListAsTsv(View, true));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* View;
};

} // namespace

QString ListAsTsv(const QAbstractItemView* view, bool selectedOnly)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return {};
    QList<int> columns;
    // Columns are gathered in visual order, skipping hidden ones; with logical 2 dragged first and
    // 1 hidden, the result is 2, 0.
    if (const QHeaderView* header = HeaderOf(view)) {
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                columns << logical;
        }
    } else {
        for (int c = 0; c < model->columnCount(); ++c)
            columns << c;
    }

    QStringList lines;
    QStringList heading;
    for (int c : columns)
        heading << Cell(model->headerData(c, Qt::Horizontal, Qt::DisplayRole));
    // The heading line always comes first, even when no row follows.
    lines << heading.join(QLatin1Char('\t'));

    const QItemSelectionModel* selection = view->selectionModel();
    // Cell by cell: rowIntersectsSelection gives up at the first range of
    // another parent, so in a tree selected whole (Ctrl+A) it would miss
    // every group but one.
    auto rowSelected = [&](int r, const QModelIndex& parent) {
        // Without a selection model, no row counts as selected.
        if (!selection)
            return false;
        // A row counts when any of its shown cells is selected; cells in hidden columns do not
        // count.
        for (int c : columns)
            if (selection->isSelected(model->index(r, c, parent)))
                return true;
        return false;
    };
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            if (!selectedOnly || rowSelected(r, parent)) {
                QStringList cells;
                for (int c : columns)
                    cells << Cell(model->index(r, c, parent).data(Qt::DisplayRole));
                lines << cells.join(QLatin1Char('\t'));
            }
            // Children hang under column 0 and are walked whether or not their parent was taken,
            // so a selected child of an unselected parent is still copied, right after where its
            // parent would be.
            const QModelIndex first = model->index(r, 0, parent);
            if (model->hasChildren(first))
                walk(first);
        }
    };
    walk(QModelIndex());
    // The join leaves the last line without a break, so one is appended.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QAction* InstallListCopy(QAbstractItemView* view, QMenu* menu)
{
    new TCopyKey(view);
    if (!menu) {
        // The menu is parented to the view, and the policy must be CustomContextMenu for the
        // signal to fire. The click point is in viewport coordinates, so it is mapped to global
        // ones from the viewport.
        menu = new QMenu(view);
        menu->setObjectName(view->objectName() + QStringLiteral("Popup"));
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                         [view, menu](const QPoint& at) { menu->exec(view->viewport()->mapToGlobal(at)); });
    }
    auto* copyAll = menu->addAction(QObject::tr("Copy all"));
    copyAll->setObjectName(QStringLiteral("CopyAll1"));
    QObject::connect(copyAll, &QAction::triggered, view, [view] { CopyText(ListAsTsv(view, false)); });
    // The enabling is refreshed each time the menu opens. Only top-level rows are counted, and no
    // model disables it.
    QObject::connect(menu, &QMenu::aboutToShow, copyAll,
                     [view, copyAll] { copyAll->setEnabled(view->model() && view->model()->rowCount() > 0); });
    return copyAll;
}

} // namespace ruzedo
