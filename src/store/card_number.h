#pragma once

#include <string_view>

#include "platform/status.h"

namespace keppora {

// A card number names a file and a member-file section. Refuses, with a reason, one that
// cannot do both safely: empty; holding / \ : * ? " < > | [ ] , a control character or a
// character outside GBK; starting or ending with a blank (ASCII or full-width) or a dot; a Windows
// device name; longer than 64 bytes in GBK; or one that, as itself or as its history file's name,
// would be the name of a file or folder the program keeps in its data folder.
Status CheckCardNumber(std::string_view card);

}  // namespace keppora
