#pragma once

namespace keppora {

// Has the allocator keep large freed blocks for their next use instead of handing them back to
// the system at once. A search or a report reads the member file and lists its members anew,
// megabytes at a time, and memory handed back and taken again costs a page fault per page:
// measured, most of the time such an opening takes.
void KeepFreedMemoryForReuse();

}  // namespace keppora
