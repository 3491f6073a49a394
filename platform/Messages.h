// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message box of the program goes through here, so that tests can
// see each box (SetMessageHook) without a person to close it.
//
// Errors that leave an event handler are caught by Guarded() and shown the
// way the program shows every error: an error box titled with the
// application title, the message with a full stop added when its last
// character sorts after ".".

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace ruzedo {

enum class TBoxKind { Error, Warning, Information };

using TMessageHook = std::function<void(TBoxKind kind, const QString& title, const QString& text)>;

// The application title: the caption of every message box. Kept here
// rather than in QGuiApplication's display name, which the X11 platform
// would append to every window title.
void SetApplicationTitle(const QString& title);
// The title set last; before any, the application's display name.
QString ApplicationTitle();

// Replaces the real boxes (pass nullptr to go back to them).
void SetMessageHook(TMessageHook hook);

void ShowMessage(TBoxKind kind, const QString& text, QWidget* parent = nullptr);

// A message about a web address that did not open: text, then the address
// (selectable) and a "Copy address" button that puts it on the clipboard,
// so that the user can paste it into a browser. The message hook sees text
// as ShowMessage's would; the address hook, when set, the address.
void ShowAddressMessage(TBoxKind kind, const QString& text, const QString& address, QWidget* parent = nullptr);
// The box ShowAddressMessage shows (for the tests): its "Copy address"
// button is named btnCopyAddress.
std::unique_ptr<QMessageBox> MakeAddressBox(TBoxKind kind, const QString& text, const QString& address,
                                            QWidget* parent = nullptr);
using TAddressHook = std::function<void(const QString& address)>;
void SetAddressHook(TAddressHook hook);

// The text of an error box: the message, with "." appended when its last
// character sorts after ".".
QString ErrorText(const QString& message);

void ShowError(const std::exception& error, QWidget* parent = nullptr);

// Runs an event handler's body; an error that leaves it is shown and the
// program goes on.
template <typename F>
void Guarded(F&& body, QWidget* parent = nullptr)
{
    try {
        body();
    } catch (const std::exception& e) {
        ShowError(e, parent);
    }
}

} // namespace ruzedo
