// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small packs for the tube data view: the common test pack plus the tubes
// that the view's cases need (Mu cells, a self-substitute, substitutes of
// every kind with data sheets, a base picture the store lacks).

#include "PackFixtures.h"

#include <string>

namespace viewfixtures {

packwriter::TPackSource ViewSource();

// The common test pack plus tubes whose names and data disagree in each
// way the name audit looks at (and some that agree or are not decoded).
packwriter::TPackSource AuditSource();

// ViewSource with the short-data heading named heading renamed to
// replacement (to take away "Ra" or "S").
packwriter::TPackSource RenamedShortHeading(const std::string& heading, const std::string& replacement);

// Sets the width of the named picture in a loaded store (to damage it).
void SetPictureWidth(datapack::TDatabase& db, const std::string& name, std::uint16_t width);

} // namespace viewfixtures
