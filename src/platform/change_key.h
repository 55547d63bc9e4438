#pragma once

#include <string>
#include <string_view>

namespace keppora {

// A new random key for one change (a version 4 UUID, 36 characters), by which a store tells a
// change it has already stored from a new one.
std::string NewChangeKey();

// Whether the text has a change key's shape (a UUID in its usual 36 characters).
bool IsChangeKey(std::string_view text);

}  // namespace keppora
