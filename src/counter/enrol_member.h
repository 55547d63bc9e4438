#pragma once

#include "counter/counter.h"
#include "platform/screen.h"

namespace keppora {

// Enrols the member in the enrolment boxes: stores name, phone and opening points, and
// starts the card's history with the remark and the enrolment entry.
void EnrolMember(Screen& screen, Counter& counter);

}  // namespace keppora
