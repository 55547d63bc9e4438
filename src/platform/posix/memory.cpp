#include "platform/memory.h"

#include <malloc.h>

namespace keppora {

void KeepFreedMemoryForReuse() {
    // Blocks below 64 MiB come from the heap, and up to 128 MiB of free heap is kept.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

}  // namespace keppora
