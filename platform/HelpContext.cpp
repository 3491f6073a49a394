// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpContext.h"

#include "Messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace ruzedo {

namespace {

// The dynamic property that holds a widget's number; a widget without it gives an invalid
// QVariant, whose toInt is 0.
constexpr char ContextProperty[] = "ruzedoHelpContext";

THelpHandler& Handler()
{
    static THelpHandler handler;
    return handler;
}

// F1 that reaches a widget as a key press was not taken by a shortcut (the
// main window's F1 is one), so it asks for the focused control's number.
class TF1Router : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter is installed on the application, so it sees every object's events; only key
        // presses on widgets are considered.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked off, so F1 counts only with no other modifier held; Shift+F1
        // and the like pass through untouched.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const QWidget* focus = QApplication::focusWidget();
        // With no focused widget in the application, the search starts from the widget that got
        // the key.
        if (!focus)
            focus = static_cast<QWidget*>(watched);
        const int context = HelpContextFor(focus);
        if (context > 0)
            Guarded([context] { ShowHelpContext(context); });
        // F1 is consumed even when no number is found, so it goes nowhere else.
        return true;
    }
};

} // namespace

void SetHelpContext(QWidget* widget, int context)
{
    widget->setProperty(ContextProperty, context);
}

int HelpContextOf(const QWidget* widget)
{
    return widget ? widget->property(ContextProperty).toInt() : 0;
}

int HelpContextFor(const QWidget* focus)
{
    // The walk stops at the first window, so widgets behind a dialog are never consulted. For
    // example, an edit (0) in a group box (0) in a dialog carrying 5 gives 5.
    for (const QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (const int context = HelpContextOf(w); context > 0)
            return context;
    return 0;
}

THelpHandler SetHelpHandler(THelpHandler handler)
{
    // The swap leaves the old handler in the parameter, which is then returned.
    std::swap(Handler(), handler);
    return handler;
}

void ShowHelpContext(int context)
{
    if (Handler())
        Handler()(context);
}

void InstallF1Routing()
{
    // QPointer clears itself when the router dies with its application, so a later call installs a
    // fresh one; while it lives, further calls do nothing.
    static QPointer<TF1Router> router;
    if (router || !qApp)
        return;
    router = new TF1Router(qApp);
    qApp->installEventFilter(router);
}

} // namespace ruzedo
