// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame's filter list: a selection the user moves with the keyboard
// counts as a click; one set from code does not.

#include <QKeyEvent>
#include <QListWidget>

#include <functional>

namespace tubeview {

class TFilterList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> OnUserSelect;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const int before = currentRow();
        QListWidget::keyPressEvent(e);
        if (currentRow() != before && OnUserSelect)
            OnUserSelect();
    }
};

} // namespace tubeview
