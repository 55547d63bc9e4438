#include "platform/memory.h"

namespace keppora {

void KeepFreedMemoryForReuse() {
    // Windows' heap keeps freed blocks for reuse by itself: nothing to set.
}

}  // namespace keppora
