// SPDX-License-Identifier: GPL-3.0-or-later
#include "Messages.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace ruzedo {

namespace {
TMessageHook& Hook()
{
    static TMessageHook hook;
    return hook;
}

QString& Title()
{
    static QString title;
    return title;
}
} // namespace

void SetApplicationTitle(const QString& title)
{
    Title() = title;
}

QString ApplicationTitle()
{
    return Title().isNull() ? QGuiApplication::applicationDisplayName() : Title();
}

void SetMessageHook(TMessageHook hook)
{
    Hook() = std::move(hook);
}

void ShowMessage(TBoxKind kind, const QString& text, QWidget* parent)
{
    const QString title = ApplicationTitle();
    if (Hook()) {
        Hook()(kind, title, text);
        return;
    }
    QMessageBox box(kind == TBoxKind::Error     ? QMessageBox::Critical
                    : kind == TBoxKind::Warning ? QMessageBox::Warning
                                                : QMessageBox::Information,
                    title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString ErrorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ShowError(const std::exception& error, QWidget* parent)
{
    ShowMessage(TBoxKind::Error, ErrorText(QString::fromUtf8(error.what())), parent);
}

} // namespace ruzedo
