// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpHook.h"

#include "platform/Settings.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEngineCore>
#include <QHelpLink>
#include <QScreen>
#include <QToolBar>
#include <QWindow>

#include <algorithm>

// A modal window help is asked from becomes the help window's transient
// parent: the window manager keeps the help above it and the modality lets
// the help be used. The help window stays without a parent widget, so
// closing that window leaves it open.
void AboveModal(QWidget* help, QWidget* from)
{
    help->winId(); // its native window, for the transient parent
    QWindow* parent = nullptr;
    if (from != nullptr && from->isModal()) {
        from->winId();
        parent = from->windowHandle();
    }
    help->windowHandle()->setTransientParent(parent);
}

// Wholly on the screen of the window help was asked from; when beside, by
// that window (the first time, or after the help was closed).
void PlaceHelpWindow(QWidget* help, QWidget* from, bool beside)
{
    QScreen* screen = from != nullptr ? from->screen() : help->screen();
    if (screen == nullptr)
        return;
    const QRect room = screen->availableGeometry();
    // The frame around the window, known once it is shown.
    QMargins frame(0, 0, 0, 0);
    if (help->isVisible()) {
        const QRect outer = help->frameGeometry(), inner = help->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    help->resize(help->size().boundedTo(room.marginsRemoved(frame).size()));
    // move() places the frame's corner.
    QRect place(help->pos(), help->size().grownBy(frame));
    if (beside && from != nullptr) {
        // Beside the window, on the side with more room, as far over as
        // the screen allows: as little of the window hidden as can be.
        const QRect by = from->frameGeometry();
        const QRect right(QPoint(std::min(by.right() + 1, room.right() - place.width() + 1), by.top()), place.size());
        const QRect left(QPoint(std::max(by.left() - place.width(), room.left()), by.top()), place.size());
        const auto hidden = [&](const QRect& r) {
            const QRect both = r.intersected(by);
            return both.isEmpty() ? 0 : both.width() * both.height();
        };
        place = hidden(left) < hidden(right) ? left : right;
    } else if (beside) {
        place.moveCenter(room.center());
    }
    place.moveLeft(std::clamp(place.left(), room.left(), room.right() - place.width() + 1));
    place.moveTop(std::clamp(place.top(), room.top(), room.bottom() - place.height() + 1));
    help->move(place.topLeft());
}

namespace {

THookHelpSystem::TViewerHook& ViewerHook()
{
    static THookHelpSystem::TViewerHook hook;
    return hook;
}

QString ContextId(int context)
{
    return QStringLiteral("context.%1").arg(context);
}

} // namespace

THelpBrowser::THelpBrowser(QHelpEngineCore& engine, QWidget* parent) : QTextBrowser(parent), Engine(engine)
{
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        const QUrl url = link.isRelative() ? source().resolved(link) : link;
        if (url.scheme() == QLatin1String("qthelp"))
            setSource(url);
        else
            ruzedo::Guarded([&url] { ruzedo::OpenUrl(url.toString()); }, this);
    });
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name)
{
    // Style sheets and links come with relative names: they are resolved
    // against the topic being loaded, which source() names only later.
    const QUrl url = name.isRelative() ? Base.resolved(name) : name;
    if (url.scheme() != QLatin1String("qthelp"))
        return QTextBrowser::loadResource(type, name);
    if (type == QTextDocument::HtmlResource)
        Base = url;
    const QByteArray data = Engine.fileData(url);
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(data);
    return data;
}

THelpWindow::THelpWindow(QHelpEngineCore& engine, const QUrl& contents)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ruzedo::settings::Text(ruzedo::settings::ApplicationName) + QStringLiteral(" Help"));
    Browser = new THelpBrowser(engine, this);
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    setCentralWidget(Browser);
    auto* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setMovable(false);
    QAction* back = bar->addAction(QStringLiteral("Back"), Browser, &QTextBrowser::backward);
    back->setShortcut(QKeySequence::Back);
    QAction* forward = bar->addAction(QStringLiteral("Forward"), Browser, &QTextBrowser::forward);
    forward->setShortcut(QKeySequence::Forward);
    bar->addAction(QStringLiteral("Contents"), this, [this, contents] { ShowTopic(contents); });
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(Browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    resize(620, 560);
}

void THelpWindow::ShowTopic(const QUrl& topic)
{
    Browser->setSource(topic);
}

void THookHelpSystem::SetViewerHook(TViewerHook hook)
{
    ViewerHook() = std::move(hook);
}

THookHelpSystem::THookHelpSystem(const QString& helpFile, const QString& windowType)
    : HelpFile(helpFile), WindowType(windowType)
{
    Previous = ruzedo::SetHelpHandler([this](int context) { HelpContext(context); });
    ruzedo::InstallF1Routing();
}

THookHelpSystem::~THookHelpSystem()
{
    ruzedo::SetHelpHandler(std::move(Previous));
    delete HelpWindow.data();
}

bool THookHelpSystem::OpenEngine()
{
    if (Engine)
        return true;
    const QFileInfo file(HelpFile);
    if (!file.isFile() || !file.isReadable()) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning,
                            QStringLiteral("The help file %1 cannot be found, so help cannot be shown.")
                                .arg(QDir::toNativeSeparators(HelpFile)));
        return false;
    }
    auto engine = std::make_unique<QHelpEngineCore>(HelpFile);
    engine->setReadOnly(true);
    if (!engine->setupData() || engine->registeredDocumentations().isEmpty()) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning,
                            QStringLiteral("The help file %1 cannot be read, so help cannot be shown.")
                                .arg(QDir::toNativeSeparators(HelpFile)));
        return false;
    }
    Engine = std::move(engine);
    return true;
}

void THookHelpSystem::HelpContext(int context)
{
    if (ViewerHook()) {
        ViewerHook()(HelpFile + QLatin1Char('>') + WindowType, context);
        return;
    }
    if (!OpenEngine())
        return;
    const QList<QHelpLink> topics = Engine->documentsForIdentifier(ContextId(context));
    if (topics.isEmpty() || Engine->fileData(topics.first().url).isEmpty()) {
        ruzedo::ShowMessage(ruzedo::TBoxKind::Warning,
                            QStringLiteral("The help file %1 has no topic for context number %2.")
                                .arg(QDir::toNativeSeparators(HelpFile))
                                .arg(context));
        return;
    }
    // The window help was asked from: a modal one (the parametric search)
    // would keep a help window of its own level behind it and blocked.
    QWidget* from = QApplication::activeModalWidget();
    if (from == nullptr)
        from = QApplication::activeWindow();
    const bool beside = !HelpWindow || !HelpWindow->isVisible();
    if (!HelpWindow) {
        const QList<QHelpLink> contents = Engine->documentsForIdentifier(ContextId(1));
        HelpWindow = new THelpWindow(*Engine, contents.isEmpty() ? topics.first().url : contents.first().url);
        HelpWindow->setObjectName(WindowType);
    }
    if (from == HelpWindow)
        from = nullptr;
    HelpWindow->ShowTopic(topics.first().url);
    AboveModal(HelpWindow, from);
    // Placed once shown: its size and frame are known then.
    HelpWindow->showNormal();
    PlaceHelpWindow(HelpWindow, from, beside);
    HelpWindow->raise();
    HelpWindow->activateWindow();
}
