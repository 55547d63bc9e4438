#pragma once

#include <QString>

#include "store/offline/offline_state.h"

namespace keppora::app {

// What the main window's status line says of a counter on a database that keeps additions
// while the server is out of reach, and whether the cashier is to notice it: empty when all is
// clear. Out of reach first, since it changes what the counter can do now; then additions the
// server keeps failing to take, which the administrator is to look into; then the additions
// being sent; then the refused ones, which wait for a manager.
struct OfflineLine {
    QString text;
    bool alert = false;
};
OfflineLine OfflineLineOf(const OfflineState& state);

}  // namespace keppora::app
