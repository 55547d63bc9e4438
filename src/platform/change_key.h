#pragma once

#include <string>

namespace keppora {

// A new random key for one change (a version 4 UUID, 36 characters), by which a store tells a
// change it has already stored from a new one.
std::string NewChangeKey();

}  // namespace keppora
