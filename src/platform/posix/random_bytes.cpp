/*
 * Fills a buffer from getrandom, looping because one call may answer fewer bytes than asked, and
 * then fills any remainder from std::random_device.
 */
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cstdint>
#include <random>

namespace keppora {

void FillWithRandomBytes(void* bytes, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(bytes);
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(out + filled, count - filled, 0);
        // A failure or a zero answer stops the loop, and the random_device loop below covers
        // whatever is left.
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    std::random_device device;  // getrandom is there since Linux 3.17; this is a spare
    for (; filled < count; ++filled) {
        out[filled] = static_cast<std::uint8_t>(device());
    }
}

}  // namespace keppora
