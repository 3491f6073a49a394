// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every fixed setting of the program in one place. What the program
// remembers for its user, and the choices a user may change, are in
// UserSettings.h.

#include <QString>

namespace ruzedo::settings {

// The program's names: the application title shown while the main window
// is made, then the title the user sees.
inline constexpr char StartupTitle[] = "RUZEDO";
#define RUZEDO_PRODUCT_NAME "ORVA Personal Edition"
inline constexpr char ProductName[] = RUZEDO_PRODUCT_NAME;
#define RUZEDO_APPLICATION_NAME RUZEDO_PRODUCT_NAME " 1.1"
inline constexpr char ApplicationName[] = RUZEDO_APPLICATION_NAME;

// The advertisement strip below the tube data: one click opens this page.
// The picture (app/art/drawart.cpp) names its host.
inline constexpr char AdvertUrl[] = "https://frank.pocnet.net/";
inline constexpr char AdvertHost[] = "frank.pocnet.net";

// The maker, as the About window and the version block name it.
inline constexpr char MakerName[] = "Ruzedo developers";
inline constexpr char MakerUrl[] = "https://ruzedo.example.org/";
inline constexpr char CopyrightYears[] = "\xC2\xA9 2026";

// The help file beside the executable, and the help window type.
inline constexpr char HelpFileName[] = "help/ruzedo.qhc";
inline constexpr char HelpWindowType[] = "windefault";

// A setting as text. Takes a plain pointer so that the text ends at its
// terminating NUL, whatever the array around it.
inline QString Text(const char* setting)
{
    return QString::fromUtf8(setting);
}

} // namespace ruzedo::settings
