// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything of the data pack reader in one include.
#include "Bitmaps.h"
#include "Database.h"
#include "PackError.h"
#include "StringTab.h"
#include "SubStream.h"
#include "Tables.h"
#include "TextHelpers.h"
