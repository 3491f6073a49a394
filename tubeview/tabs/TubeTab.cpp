// SPDX-License-Identifier: GPL-3.0-or-later
#include "TubeTab.h"

#include "tubeview/core/TubedataCore.h"

#include <QTabWidget>

namespace tubeview {

// Looks up the row only on the first call and caches it; if FindDesignator throws, RowFound stays
// empty, so the next call tries again.
std::int32_t TShownTube::Row()
{
    if (!RowFound)
        RowFound = Core.FindDesignator(Text.toStdString());
    return *RowFound;
}

// Cached like Row, with the same retry after a throw.
std::int32_t TShownTube::Key()
{
    if (!KeyFound)
        KeyFound = Core.DesignatorKey(Text.toStdString());
    return *KeyFound;
}

TTubeTab::TTubeTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent,
                   const TLabels& labels)
    : QWidget(parent), Db(db), Core(core), Labels(labels)
{
}

void TTubeTab::SetLamp(int state)
{
    // The state is stored before the signal goes out, so a slot that calls Lamp() reads the new
    // state.
    LampState = state;
    emit LampChanged(state);
}

} // namespace tubeview
