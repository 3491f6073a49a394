// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiFont.h"

#include <QApplication>
#include <QWidget>

namespace ruzedo {

QFont MessageFont;

void CreateMessageFont()
{
    // The theme's message-box font is registered under this class name; a
    // theme without one gives the application's default font.
    MessageFont = QApplication::font("QMessageBoxLabel");
}

void FreeMessageFont()
{
    MessageFont = QFont();
}

void CopyMessageFace(QWidget* window)
{
    QFont font = window->font();
    font.setFamilies({MessageFont.family()});
    font.setPixelSize(11);
    window->setFont(font);
}

QFont DesignedFont(const char* family, int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace ruzedo
