#pragma once

#include <cstddef>

namespace keppora {

// Fills the buffer from the system's random source, fit for keys and salts.
void FillWithRandomBytes(void* bytes, std::size_t count);

}  // namespace keppora
