#pragma once

// A raw deflate stream, as a zip entry holds it, made of pieces that are compressed apart from
// one another. Each piece ends on a byte boundary, so the pieces can be compressed at once on
// every core and put side by side, and a head that depends on everything after it can still
// go in front when the rest is done.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <string>
#include <string_view>
#include <vector>

namespace keppora {

struct DeflatedPiece {
    std::string bytes;       // compressed
    std::uint32_t crc = 0;   // CRC-32 of the bytes before compression
    std::uint64_t size = 0;  // bytes before compression
};

// A finished stream: its pieces in order, and the CRC-32 and size of everything before
// compression, as a zip entry records them.
struct DeflatedStream {
    std::vector<DeflatedPiece> pieces;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;

    std::uint64_t compressedSize() const;
};

class DeflatePieces {
  public:
    // Starts compressing the bytes on a thread of their own; they follow the ones added before.
    // Waits first while as many pieces as the machine has cores are still being compressed, so
    // the bytes waiting take little memory.
    void Add(std::string bytes);

    // Waits for every piece and ends the stream: `head` goes before all the pieces added,
    // `tail` after them.
    DeflatedStream Finish(std::string_view head, std::string_view tail);

  private:
    std::deque<std::future<DeflatedPiece>> compressing_;
    std::vector<DeflatedPiece> done_;
};

}  // namespace keppora
