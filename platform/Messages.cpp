// SPDX-License-Identifier: GPL-3.0-or-later
#include "Messages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace ruzedo {

namespace {
// The hook stays empty until SetMessageHook stores one; while set, both ShowMessage and
// ShowAddressMessage hand their text to it and show no box.
TMessageHook& Hook()
{
    static TMessageHook hook;
    return hook;
}

TAddressHook& AddressHook()
{
    static TAddressHook hook;
    return hook;
}

QMessageBox::Icon Icon(TBoxKind kind)
{
    // Error maps to Critical, Warning to Warning, and any other kind to Information.
    return kind == TBoxKind::Error     ? QMessageBox::Critical
           : kind == TBoxKind::Warning ? QMessageBox::Warning
                                       : QMessageBox::Information;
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
    // A title never set is null and falls back to the application's display name.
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
    QMessageBox box(Icon(kind), title, text, QMessageBox::Ok, parent);
    // exec is modal, so it returns only after the user closes the box.
    box.exec();
}

void SetAddressHook(TAddressHook hook)
{
    AddressHook() = std::move(hook);
}

std::unique_ptr<QMessageBox> MakeAddressBox(TBoxKind kind, const QString& text, const QString& address,
                                            QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(Icon(kind), ApplicationTitle(), text, QMessageBox::Ok, parent);
    box->setInformativeText(address);
    // The address as it is (never read as markup), and selectable too.
    if (auto* line = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        line->setTextFormat(Qt::PlainText);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto* copy = box->addButton(QObject::tr("Copy address"), QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("btnCopyAddress"));
    QObject::connect(copy, &QPushButton::clicked, box.get(),
                     [address] { QGuiApplication::clipboard()->setText(address); });
    // Ok stays the default, so Enter closes the box rather than copying.
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

void ShowAddressMessage(TBoxKind kind, const QString& text, const QString& address, QWidget* parent)
{
    if (Hook()) {
        // With the message hook set, the text goes to it and the address separately to the address
        // hook, if one is set.
        Hook()(kind, ApplicationTitle(), text);
        if (AddressHook())
            AddressHook()(address);
        return;
    }
    // The temporary unique_ptr destroys the box once exec returns.
    MakeAddressBox(kind, text, address, parent)->exec();
}

QString ErrorText(const QString& message)
{
    // A period is added only when the last character codes above '.': "Disk full" gives "Disk
    // full.", while endings in '.', '!' or a space stay as they are. An empty message is returned
    // unchanged.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ShowError(const std::exception& error, QWidget* parent)
{
    // what() is decoded as UTF-8, matching the toStdString used when Files.cpp builds its
    // messages.
    ShowMessage(TBoxKind::Error, ErrorText(QString::fromUtf8(error.what())), parent);
}

} // namespace ruzedo
