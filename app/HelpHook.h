// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help hook: while it exists, every help request of the program (F1,
// Help > Contents) shows a context number's topic of the help file in the
// help window. The help file is a Qt Help collection beside the executable
// (help/ruzedo.qhc with its help/ruzedo.qch); each context number is a
// keyword identifier "context.N" in it.
//
// Destroying the hook closes the help windows it opened and gives the
// program back the help handling it had before (none: nothing is shown).

#include "platform/HelpContext.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTextBrowser>

#include <functional>
#include <memory>

class QHelpEngineCore;

// The help window: the topic, with Back, Forward and Contents.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    THelpBrowser(QHelpEngineCore& engine, QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QHelpEngineCore& Engine;
    QUrl Base;
};

class THelpWindow : public QMainWindow {
    Q_OBJECT
public:
    THelpWindow(QHelpEngineCore& engine, const QUrl& contents);
    void ShowTopic(const QUrl& topic);
    THelpBrowser* Browser = nullptr;
};

// Places the (shown) help window wholly on the screen of from (the window
// help was asked from, or none); beside it, over as little of it as the
// screen allows, when beside (else where it stands, moved onto the screen).
void PlaceHelpWindow(QWidget* help, QWidget* from, bool beside);

class THookHelpSystem {
public:
    THookHelpSystem(const QString& helpFile, const QString& windowType);
    ~THookHelpSystem();
    THookHelpSystem(const THookHelpSystem&) = delete;
    THookHelpSystem& operator=(const THookHelpSystem&) = delete;

    // Shows the topic of a context number and brings the help window to
    // the front; a help file that cannot be read gives a warning box.
    void HelpContext(int context);

    THelpWindow* Window() const { return HelpWindow; }

    // Tests see each request here instead of the help window: the help
    // file and window type as one name ("file>type") and the number.
    using TViewerHook = std::function<void(const QString& name, int context)>;
    static void SetViewerHook(TViewerHook hook);

private:
    bool OpenEngine();

    QString HelpFile;
    QString WindowType;
    ruzedo::THelpHandler Previous;
    std::unique_ptr<QHelpEngineCore> Engine;
    QPointer<THelpWindow> HelpWindow;
};
