// SPDX-License-Identifier: GPL-3.0-or-later
#include "Modal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWindow>
#include <QWidget>

namespace ruzedo {

namespace {

class THideWatch : public QObject {
public:
    explicit THideWatch(QEventLoop& loop) : Loop(loop) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            Loop.quit();
        // Returns false so that the Hide event still reaches the window; the filter only watches
        // it.
        return false;
    }

private:
    QEventLoop& Loop;
};

} // namespace

void ShowModal(QWidget* window)
{
    // Returns at once for a null window or one already on screen, so a second call never nests a
    // second loop over the same window.
    if (!window || window->isVisible())
        return;
    // The QPointer goes null if the window is deleted while the loop runs, so the filter is
    // removed only from a window that still exists.
    QPointer<QWidget> guard(window);
    // A modality the caller set is kept. Only NonModal is raised: to WindowModal when there is a
    // parent, and to ApplicationModal when there is none.
    if (window->windowModality() == Qt::NonModal)
        window->setWindowModality(window->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    QEventLoop loop;
    THideWatch watch(loop);
    window->installEventFilter(&watch);
    // Deleting the window also ends the loop, so the call cannot wait on a window that no longer
    // exists.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    window->raise();
    window->activateWindow();
    loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->removeEventFilter(&watch);
}

void LetWindowPaint(QWidget* window)
{
    QElapsedTimer clock;
    clock.start();
    // Each round handles events for up to 20 ms and then sleeps 5 ms. The loop stops once the
    // surface is exposed, or the window is hidden or has no handle, or 1000 ms have passed.
    while (window && window->isVisible() && window->windowHandle() && !window->windowHandle()->isExposed() &&
           clock.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(5);
    }
    // One last pass runs the paint events already queued, even when the loop above never ran.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace ruzedo
