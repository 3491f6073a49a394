// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Showing a window modally that is not a QDialog: the call returns when the
// window is hidden again. And letting a window paint before long work.

class QWidget;

namespace ruzedo {

// Blocks input to the window's parent chain (Qt::WindowModal), so a help
// window opened meanwhile stays usable, and runs a local event loop until
// the window hides.
void ShowModal(QWidget* window);

// Lets pending window messages run so that a window just shown paints:
// waits (a second at most) for the window system to put it on screen, then
// runs the paint events. Input events stay queued.
void LetWindowPaint(QWidget* window);

} // namespace ruzedo
