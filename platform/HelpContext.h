// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Help by context number. A window or control carries a number
// (SetHelpContext); F1 outside the main window asks for the number of the
// focused control, else of its nearest enclosing control that has one, else
// of the window; none: nothing happens. The main window has its own F1
// shortcut for topic 1.
//
// Requests go to the help handler that the main window's help hook sets;
// without one (before the main window exists, or after it has gone) a
// request shows nothing.

#include <functional>

class QWidget;

namespace ruzedo {

void SetHelpContext(QWidget* widget, int context);
// The widget's own number; 0 when it carries none.
int HelpContextOf(const QWidget* widget);
// The number F1 asks for with this widget focused: its own, its nearest
// enclosing widget's, the window's; 0 when none carries one.
int HelpContextFor(const QWidget* focus);

using THelpHandler = std::function<void(int context)>;
// Sets the handler and returns the one it replaces.
THelpHandler SetHelpHandler(THelpHandler handler);
// Shows a context number's topic through the handler, if there is one.
void ShowHelpContext(int context);

// Routes F1 in every window through HelpContextFor (idempotent).
void InstallF1Routing();

} // namespace ruzedo
