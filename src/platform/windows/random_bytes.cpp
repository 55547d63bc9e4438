/*
 * Fills a buffer with random bytes from the system's preferred generator, BCryptGenRandom.
 */
#include "platform/random_bytes.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdint>
#include <random>

namespace keppora {

void FillWithRandomBytes(void* bytes, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(bytes);
    // A status of 0 means success. Otherwise std::random_device fills each byte from one draw,
    // keeping only its low eight bits.
    if (BCryptGenRandom(nullptr, out, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG) ==
        0) {
        return;
    }
    std::random_device device;  // a spare, as on Linux
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(device());
    }
}

}  // namespace keppora
