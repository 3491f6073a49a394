// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ruzedo::usersettings {

QString FilePath()
{
    // Not the application's own name, which tests and tools may set
    // differently: the program keeps one file whoever starts it.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("ruzedo/ruzedo.conf"));
}

std::unique_ptr<QSettings> Open()
{
    auto settings = std::make_unique<QSettings>(FilePath(), QSettings::IniFormat);
    if (settings->status() == QSettings::FormatError)
        settings->clear();
    return settings;
}

bool Reset()
{
    const QString path = FilePath();
    return !QFileInfo::exists(path) || QFile::remove(path);
}

QString WebSearchTemplate()
{
    return Open()->value(QLatin1String(WebSearchKey), QString::fromUtf8(DefaultWebSearchTemplate)).toString();
}

} // namespace ruzedo::usersettings
