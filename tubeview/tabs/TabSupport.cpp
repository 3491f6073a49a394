// SPDX-License-Identifier: GPL-3.0-or-later
#include "TabSupport.h"

#include "datapack/Database.h"
#include "datapack/TextHelpers.h"
#include "platform/HelpContext.h"

#include <QHeaderView>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace tubeview::tabs {

// Helpers the tube data tabs share. MakeList and AddList build plain row lists, while TextWidth,
// FillFitted and EnsureColumns caption and size their columns. MakeNothingPanel and ShowNothing
// manage the hidden "no data" line. OwnTopicKey sends F1 to a control's own help topic, and
// DecodePicture turns a pack bitmap into a QImage. HeaderColours paints a label white on grey,
// with auto-fill on so that the grey is drawn.
void HeaderColours(QLabel* label)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
}


namespace {

// For example, a heading 50 pixels wide gets a 64-pixel column.
constexpr int ColumnPadding = 14; // text width + this = column width

} // namespace

int TextWidth(const QWidget* list, const QString& text)
{
    // Measured in the list's own font, so a list with a larger font gets wider columns.
    return list->fontMetrics().horizontalAdvance(text) + ColumnPadding;
}

TNothingPanel MakeNothingPanel(QWidget* parent, const char* panelName, const char* lineName)
{
    TNothingPanel made;
    made.Panel = new QWidget(parent);
    made.Panel->setObjectName(QLatin1String(panelName));
    auto* row = new QHBoxLayout(made.Panel);
    row->setContentsMargins(6, 4, 6, 4);
    made.Line = new QLabel(made.Panel);
    made.Line->setObjectName(QLatin1String(lineName));
    made.Line->setWordWrap(true);
    // Stretch 1 lets the line take the spare width, so a button added later sits to its right.
    row->addWidget(made.Line, 1);
    made.Panel->hide();
    return made;
}

void ShowNothing(const TNothingPanel& panel, bool nothing, const QString& text)
{
    // The text is set even when hiding, so it is ready for the next time the panel shows.
    panel.Line->setText(text);
    panel.Panel->setVisible(nothing);
}

QTreeWidget* MakeList(QWidget* parent, const char* name)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setRootIsDecorated(false);
    l->setItemsExpandable(false);
    l->setUniformRowHeights(true);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setAllColumnsShowFocus(true);
    l->setSortingEnabled(false);
    l->header()->setStretchLastSection(false);
    l->header()->setSectionsMovable(false);
    l->header()->setMinimumSectionSize(0); // the fit rule decides, down to one letter + 14
    l->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QTreeWidget* AddList(QWidget* tab, const char* tabName, const char* listName)
{
    tab->setObjectName(QLatin1String(tabName));
    auto* box = new QVBoxLayout(tab);
    box->setContentsMargins(0, 0, 0, 0);
    auto* list = MakeList(tab, listName);
    box->addWidget(list);
    return list;
}

void EnsureColumns(QTreeWidget* list, const std::vector<std::string>& headings)
{
    QStringList captions;
    for (const auto& h : headings)
        captions << Text(h);
    // A changed count resets every caption; with the same count, only captions that differ are
    // rewritten.
    if (list->columnCount() != captions.size()) {
        list->setColumnCount(int(captions.size()));
        list->setHeaderLabels(captions);
    } else {
        for (int c = 0; c < captions.size(); ++c)
            if (list->headerItem()->text(c) != captions[c])
                list->headerItem()->setText(c, captions[c]);
    }
    // Each heading's unit in its tip.
    for (int c = 0; c < captions.size(); ++c)
        list->headerItem()->setToolTip(c, Text(datapack::HeadingUnitTip(headings[std::size_t(c)])));
}

void FillFitted(QTreeWidget* list, const std::vector<QStringList>& rows, int minimum)
{
    std::vector<int> widths;
    const auto* header = list->headerItem();
    for (int c = 0; c < list->columnCount(); ++c)
        widths.push_back(std::max(minimum, TextWidth(list, header->text(c))));
    QList<QTreeWidgetItem*> items;
    for (const QStringList& texts : rows) {
        // Cells beyond the list's column count do not affect the widths.
        for (int c = 0; c < texts.size() && c < int(widths.size()); ++c)
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], TextWidth(list, texts[c]));
        items << new QTreeWidgetItem(texts);
    }
    // Items are appended, so callers clear the list first when refilling.
    list->addTopLevelItems(items);
    for (int c = 0; c < int(widths.size()); ++c) {
        list->setColumnHidden(c, false);
        list->setColumnWidth(c, widths[std::size_t(c)]);
    }
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    // Fires only for a left-button release inside the label, so pressing and dragging off cancels;
    // an empty OnClick is skipped.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
        OnClick();
}

bool OwnTopicKey(QObject* watched, QEvent* event)
{
    // Both events are handled: accepting the ShortcutOverride keeps F1 from firing a shortcut, so
    // it reaches the control as a key press.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    const int context = ruzedo::HelpContextFor(qobject_cast<QWidget*>(watched));
    // With no topic of its own, the key goes on as usual.
    if (context <= 0)
        return false;
    event->accept();
    // Help opens on the key press only, so one F1 opens it once.
    if (event->type() == QEvent::KeyPress)
        ruzedo::ShowHelpContext(context);
    return true;
}

void DecodePicture(const datapack::TDatabase& db, const QString& name, QImage& target)
{
    const auto picture = db.DecodeBitmap(name.toStdString());
    // A name the pack lacks leaves target unchanged.
    if (!picture)
        return;
    // A picture with no size clears target rather than keeping the old image.
    if (picture->Width <= 0 || picture->Height <= 0) {
        target = QImage();
        return;
    }
    // The pack's rows are 1-bit, most significant bit first, 1 = black:
    // QImage's Mono layout with colour 0 white and 1 black.
    QImage image(picture->Width, picture->Height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Each pack row is stride bytes long and is copied whole into its scan line.
    const int stride = picture->Stride();
    for (int y = 0; y < picture->Height; ++y)
        std::memcpy(image.scanLine(y), &picture->Bits[std::size_t(y) * std::size_t(stride)], std::size_t(stride));
    target = image;
}

} // namespace tubeview::tabs
