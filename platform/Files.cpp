// SPDX-License-Identifier: GPL-3.0-or-later
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>

#include <stdexcept>

namespace ruzedo {

namespace {

// The hook lives in a function-local static, so it is built on first use and stays empty until
// SetSaveFileHook stores one; AskSaveFileName checks it on every call.
TSaveFileHook& Hook()
{
    static TSaveFileHook hook;
    return hook;
}

TOpenFileHook& OpenHook()
{
    static TOpenFileHook hook;
    return hook;
}

} // namespace

void SetSaveFileHook(TSaveFileHook hook)
{
    Hook() = std::move(hook);
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    // A set hook replaces the dialog entirely and gets only the caption and suggested name; the
    // parent and filter are not passed on.
    if (Hook())
        return Hook()(caption, suggested);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void SetOpenFileHook(TOpenFileHook hook)
{
    OpenHook() = std::move(hook);
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    if (OpenHook())
        return OpenHook()(caption);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    // A read can fail after a good open, so the error is checked again; an empty file just returns
    // an empty array.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()).toStdString());
    return bytes;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // The steps short-circuit: a failed open skips the write, and a short write skips the commit.
    // An uncommitted QSaveFile discards its temporary file, so the old file stays as it was, and
    // errorString names the step that failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()).toStdString());
}

} // namespace ruzedo
