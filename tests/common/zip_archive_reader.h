/*
 * Unpacks a whole zip archive in memory when it is built. Walk reads the end record to find the
 * central directory, then follows each entry to its local header, stores or inflates its data, and
 * checks the size and CRC before keeping it by name. Intact reports whether every entry passed.
 * Entries read before the first failure stay available through Entry.
 */
#pragma once

// Reads a zip archive back with zlib, for a system without unzip (Windows, here under Wine):
// the central directory is walked, each entry inflated, and its CRC-32 and size checked against
// what the directory says, as unzip -t does.

#include <zlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/temp_folder.h"

namespace keppora::testing {

class ZipArchiveReader {
  public:
    // The file is read and walked once here, so Intact and Entry only look up results.
    explicit ZipArchiveReader(const std::string& path) : bytes_(ReadBytes(path)) {
        intact_ = Walk();
    }

    bool Intact() const { return intact_; }

    // The entry's content; nothing when it is missing.
    std::optional<std::string> Entry(const std::string& name) const {
        const auto found = entries_.find(name);
        if (found == entries_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

  private:
    // Reads little-endian from the top byte down: bytes 50 4B 05 06 give 0x06054B50.
    std::uint32_t Read32(std::size_t at) const {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value =
                (value << 8) | static_cast<unsigned char>(bytes_[at + static_cast<std::size_t>(i)]);
        }
        return value;
    }
    std::uint16_t Read16(std::size_t at) const {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[at]) |
                                          (static_cast<unsigned char>(bytes_[at + 1]) << 8));
    }

    bool Walk() {
        // The end of the central directory: its signature, within the last 64 KB and 22 bytes.
        if (bytes_.size() < 22) {
            return false;
        }
        // The end record is at least 22 bytes long. The scan starts where it would sit with no
        // comment and steps back one byte at a time, up to 65557 bytes from the end: a 65535-byte
        // comment plus the 22.
        std::size_t end = bytes_.size() - 22;
        while (Read32(end) != 0x06054B50) {
            if (end == 0 || bytes_.size() - end > 65557) {
                return false;
            }
            --end;
        }
        // At offset 10 of the end record is the number of entries; at 16 is where the central
        // directory starts.
        const std::uint16_t count = Read16(end + 10);
        std::size_t at = Read32(end + 16);
        for (std::uint16_t i = 0; i < count; ++i) {
            if (at + 46 > bytes_.size() || Read32(at) != 0x02014B50) {
                return false;
            }
            // Fixed offsets within the 46-byte central header: method at 10, CRC at 16, packed
            // size at 20, full size at 24, name, extra and comment lengths at 28, 30 and 32, and
            // the local header at 42.
            const std::uint16_t method = Read16(at + 10);
            const std::uint32_t crc = Read32(at + 16);
            const std::uint32_t packed = Read32(at + 20);
            const std::uint32_t size = Read32(at + 24);
            const std::uint16_t nameLength = Read16(at + 28);
            const std::uint16_t extra = Read16(at + 30);
            const std::uint16_t comment = Read16(at + 32);
            const std::size_t local = Read32(at + 42);
            const std::string name = bytes_.substr(at + 46, nameLength);
            at += 46u + nameLength + extra + comment;
            if (local + 30 > bytes_.size() || Read32(local) != 0x04034B50) {
                return false;
            }
            // The data follows the 30-byte local header plus that header's own name and extra
            // lengths, at 26 and 28, which may differ from the central directory's.
            const std::size_t data = local + 30 + Read16(local + 26) + Read16(local + 28);
            if (data + packed > bytes_.size()) {
                return false;
            }
            std::string content;
            // Method 0 is stored and 8 is deflate; any other method fails the walk.
            if (method == 0) {
                content = bytes_.substr(data, packed);
            } else if (method != 8 || !Inflate(bytes_.substr(data, packed), size, content)) {
                return false;
            }
            const auto* start = reinterpret_cast<const Bytef*>(content.data());
            if (content.size() != size ||
                crc32(0, start, static_cast<uInt>(content.size())) != crc) {
                return false;
            }
            // When a name appears twice, the later entry replaces the earlier one.
            entries_[name] = std::move(content);
        }
        return true;
    }

    // Inflates raw deflate data, since negative window bits mean no zlib header. The whole output
    // buffer is sized up front, so a single Z_FINISH call must both end the stream and fill
    // exactly size bytes.
    static bool Inflate(const std::string& packed, std::uint32_t size, std::string& out) {
        out.assign(size, '\0');
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            return false;
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        stream.avail_in = static_cast<uInt>(packed.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        return result == Z_STREAM_END && stream.avail_out == 0;
    }

    std::string bytes_;
    std::map<std::string, std::string> entries_;
    bool intact_ = false;
};

}  // namespace keppora::testing
