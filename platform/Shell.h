// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening web addresses in the user's browser: one place for the advert,
// the About window's links and the data sheet links.
//
// Only http, https and ftp addresses are handed on; anything else (a local
// file, a program, another scheme) is refused as a failed open, since the
// addresses come from the data pack and must not start programs.

#include <QString>

#include <functional>

namespace ruzedo {

// True when the address was handed to the browser. The hourglass shows
// while it is handed over and is restored whatever happens.
bool OpenUrl(const QString& address);

bool IsOpenableUrl(const QString& address);

// The address of a web search for designator: pattern with every
// {designator} replaced by the designator, URL-encoded. Empty when the
// pattern is not an http or https address with a host and the placeholder,
// so that a setting cannot make the program open a file or start another
// program.
QString WebSearchAddress(const QString& pattern, const QString& designator);

// Tests replace the real hand-over (nullptr: back to the browser).
using TUrlHook = std::function<bool(const QString& address)>;
void SetUrlHook(TUrlHook hook);

// The hourglass for work that walks the tables or calls the shell;
// restored when the guard goes, also when an error ends the work.
class THourglass {
public:
    THourglass();
    ~THourglass();
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};

} // namespace ruzedo
