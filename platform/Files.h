// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files the user names: the save and open dialogs, writing a file whole
// and reading one.
//
// A file is written to a temporary file beside it and renamed into place,
// so a failure (a folder that cannot be written, a full disk) leaves no
// half-written file and an old file with the name as it was.

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace ruzedo {

// The save dialog: the chosen path, or empty when the user cancels.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);

// Tests answer the dialog here (nullptr: back to the real dialog).
using TSaveFileHook = std::function<QString(const QString& caption, const QString& suggested)>;
void SetSaveFileHook(TSaveFileHook hook);

// The open dialog: the chosen path, or empty when the user cancels.
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& filter);
// Tests answer the dialog here (nullptr: back to the real dialog).
using TOpenFileHook = std::function<QString(const QString& caption)>;
void SetOpenFileHook(TOpenFileHook hook);

// Reads the whole file. Throws std::runtime_error "Cannot read PATH:
// REASON".
QByteArray ReadWholeFile(const QString& path);

// Writes bytes to path whole or not at all. Throws std::runtime_error
// "Cannot write PATH: REASON".
void WriteWholeFile(const QString& path, const QByteArray& bytes);

} // namespace ruzedo
