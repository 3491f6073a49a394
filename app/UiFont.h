// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user-interface font. MessageFont is made from the platform theme's
// message-box font before any window; each window copies its face name,
// and only that, onto its own designed 11-pixel font.

#include <QFont>

class QWidget;

namespace ruzedo {

extern QFont MessageFont;

void CreateMessageFont();
void FreeMessageFont();

// The designed window font: 11 pixels, in the face of MessageFont.
void CopyMessageFace(QWidget* window);

// A font of the windows' own design ("Arial" labels); fontconfig maps the
// face to a metric-compatible one where Arial itself is missing.
QFont DesignedFont(const char* family, int pixelSize, bool bold = false);

} // namespace ruzedo
