#pragma once

#include <string_view>

#include "platform/status.h"

namespace keppora {

// A card number names a file and a member-file section. Refuses, with a reason, one that
// cannot do both safely: empty; holding / \ : * ? " < > | [ ] , a control character or a
// character outside GBK; starting or ending with a blank or a dot; or a Windows device name.
Status CheckCardNumber(std::string_view card);

}  // namespace keppora
