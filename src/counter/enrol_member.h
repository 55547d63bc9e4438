#pragma once

#include "platform/screen.h"
#include "store/store_paths.h"

namespace keppora {

// Enrols the member in the enrolment boxes: stores name, phone and opening points, and
// starts the card's history with the remark and the enrolment entry.
void EnrolMember(Screen& screen, const StorePaths& paths);

}  // namespace keppora
