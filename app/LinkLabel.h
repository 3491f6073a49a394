// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A label that opens a web address when clicked: underlined, blue, with the
// pointing-hand cursor. The About window places it from its form.

#include <QLabel>

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
