#include "platform/deflate_pieces.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace keppora {
namespace {

// The fastest level: a ledger's sheet is long and repetitive, so it still shrinks to a fifth,
// and the stronger levels take twice the time for a few per cent more.
constexpr int kLevel = 1;

// A raw deflate stream at kLevel, ended however the compression ends.
class Deflater {
  public:
    Deflater() {
        if (deflateInit2(&stream_, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();  // its only failure with these settings
        }
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    z_stream* operator->() { return &stream_; }
    z_stream* get() { return &stream_; }

  private:
    z_stream stream_{};
};

// Compresses the bytes as one piece of a raw stream: ended on a byte boundary, or, for the
// last piece, with the stream's final block.
DeflatedPiece Compress(std::string_view raw, bool last) {
    Deflater stream;
    DeflatedPiece piece;
    piece.size = raw.size();
    piece.crc = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(raw.data()), raw.size()));
    piece.bytes.resize(deflateBound(stream.get(), static_cast<uLong>(raw.size())) + 64);
    std::size_t out = 0;
    while (true) {
        const std::size_t chunk = std::min<std::size_t>(raw.size(), UINT_MAX);
        stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        stream->avail_in = static_cast<uInt>(chunk);
        raw.remove_prefix(chunk);
        const int flush = !raw.empty() ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        int result = Z_OK;
        do {
            if (out == piece.bytes.size()) {
                piece.bytes.resize(piece.bytes.size() * 2);
            }
            stream->next_out = reinterpret_cast<Bytef*>(piece.bytes.data() + out);
            stream->avail_out =
                static_cast<uInt>(std::min<std::size_t>(piece.bytes.size() - out, UINT_MAX));
            const uInt room = stream->avail_out;
            result = deflate(stream.get(), flush);
            if (result == Z_STREAM_ERROR) {
                throw std::logic_error("deflate: the stream is broken");  // never with this use
            }
            out += room - stream->avail_out;
        } while (stream->avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        if (raw.empty()) {
            break;
        }
    }
    piece.bytes.resize(out);
    // The piece waits with the others until the stream ends: give back the room it did not use.
    piece.bytes.shrink_to_fit();
    return piece;
}

std::size_t Cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::uint64_t DeflatedStream::compressedSize() const {
    std::uint64_t total = 0;
    for (const DeflatedPiece& piece : pieces) {
        total += piece.bytes.size();
    }
    return total;
}

void DeflatePieces::Add(std::string bytes) {
    while (compressing_.size() >= Cores()) {
        done_.push_back(compressing_.front().get());
        compressing_.pop_front();
    }
    const auto raw = std::make_shared<const std::string>(std::move(bytes));
    try {
        compressing_.push_back(
            std::async(std::launch::async, [raw] { return Compress(*raw, false); }));
    } catch (const std::system_error&) {
        // No thread to be had (the process limit is reached): compressed here, in its turn.
        for (std::future<DeflatedPiece>& piece : compressing_) {
            done_.push_back(piece.get());
        }
        compressing_.clear();
        done_.push_back(Compress(*raw, false));
    }
}

DeflatedStream DeflatePieces::Finish(std::string_view head, std::string_view tail) {
    for (std::future<DeflatedPiece>& piece : compressing_) {
        done_.push_back(piece.get());
    }
    compressing_.clear();
    DeflatedStream stream;
    stream.pieces.reserve(done_.size() + 2);
    stream.pieces.push_back(Compress(head, false));
    for (DeflatedPiece& piece : done_) {
        stream.pieces.push_back(std::move(piece));
    }
    done_.clear();
    stream.pieces.push_back(Compress(tail, true));
    stream.crc = 0;
    for (const DeflatedPiece& piece : stream.pieces) {
        stream.crc = static_cast<std::uint32_t>(
            crc32_combine(stream.crc, piece.crc, static_cast<z_off_t>(piece.size)));
        stream.size += piece.size;
    }
    return stream;
}

}  // namespace keppora
