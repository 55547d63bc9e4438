#pragma once

// A zip archive written front to back into an open file: each entry as it is added, then the
// directory of entries at the end. Entries are deflated (deflate_pieces.h); names are ASCII.
// Archives past the plain format's 4 GB and 65 535 entries are refused, not written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/deflate_pieces.h"
#include "platform/status.h"
#include "platform/system_files.h"

namespace keppora {

class ZipWriter {
  public:
    // Writes from the file's current position, which must be its start.
    explicit ZipWriter(FileHandle file);

    [[nodiscard]] Status Add(std::string_view name, const DeflatedStream& data);

    // Writes the directory; the archive is whole after it.
    [[nodiscard]] Status Finish();

  private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
    };

    [[nodiscard]] Status Write(std::string_view bytes);

    FileHandle file_;
    std::uint64_t offset_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace keppora
