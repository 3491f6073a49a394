// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program remembers for its user between runs, and the few
// choices a user may change: one INI file in the user's configuration
// folder (~/.config/ruzedo/ruzedo.conf). A missing or damaged file gives
// the defaults without a word; the next write replaces it.
//
// Each window reads and writes its own group, handed the settings by
// app/Program.cpp: MainWindow/ (geometry, splitter) and Tube/ (filter,
// tube shown) by the main window, Search/ by the search window, Compare/
// by the comparison window, each with the keys of platform/SettingKeys.h.
// A value a window cannot use is ignored.

#include "SettingKeys.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace ruzedo::usersettings {

// The file's path (tests set QStandardPaths' test mode to keep theirs apart).
QString FilePath();

// The user's settings, read now. A file QSettings cannot parse reads as
// empty, so every value falls back to its default.
std::unique_ptr<QSettings> Open();

// Starts clean: removes the file (--reset-settings). False when it exists
// and cannot be removed.
bool Reset();

// The web search for a tube's data sheets: an http or https address with
// {designator} where the URL-encoded designator goes.
inline constexpr const char* WebSearchKey = settingkeys::WebSearchTemplate;
inline constexpr char DefaultWebSearchTemplate[] =
    "https://duckduckgo.com/?q={designator}+tube+datasheet+pdf";
QString WebSearchTemplate();

} // namespace ruzedo::usersettings
