// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shell.h"

#include "datapack/TextHelpers.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace ruzedo {

namespace {
// A function-local static exists before its first use, whatever order statics start in. An empty
// hook means the real browser.
TUrlHook& Hook()
{
    static TUrlHook hook;
    return hook;
}
} // namespace

void SetUrlHook(TUrlHook hook)
{
    Hook() = std::move(hook);
}

bool IsOpenableUrl(const QString& address)
{
    // An address that is not valid in strict mode is refused, not repaired. An address with no
    // host is refused even when its scheme would pass.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return datapack::IsBrowserScheme(url.scheme().toStdString());
}

QString WebSearchAddress(const QString& pattern, const QString& designator)
{
    static const QString placeholder = QStringLiteral("{designator}");
    const QString trimmed = pattern.trimmed();
    // With no placeholder in the pattern, there is no search address at all.
    if (!trimmed.contains(placeholder))
        return {};
    // What OpenUrl would open, less ftp: a search is a web page.
    const QString probe = QString(trimmed).replace(placeholder, QStringLiteral("x"));
    // The check runs with "x" in place of the designator, so its outcome does not depend on the
    // designator. ftp passes IsOpenableUrl but is refused here.
    if (!IsOpenableUrl(probe) || datapack::LowerAscii(datapack::AddressScheme(probe.toStdString())) == "ftp")
        return {};
    // The designator is percent-encoded as a whole, so a space or "&" stays inside the query. For
    // example, "6SN7 GT" becomes "6SN7%20GT".
    return QString(trimmed).replace(placeholder, QString::fromLatin1(QUrl::toPercentEncoding(designator)));
}

bool OpenUrl(const QString& address)
{
    // The guard is made before the check, so the hourglass shows and is restored on every return,
    // the refusal included.
    THourglass hourglass;
    if (!IsOpenableUrl(address))
        return false;
    // The hook gets the same trimmed address that the browser would get.
    if (Hook())
        return Hook()(address.trimmed());
    return QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

THourglass::THourglass()
{
    // Only a GUI application has an override cursor. Under a QCoreApplication, or with no
    // application, the guard does nothing.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

THourglass::~THourglass()
{
    // This is the same test as in the constructor, so every cursor that was set is restored once.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

} // namespace ruzedo
