/*
 * Writes a zip archive in one pass. Add puts each entry's local header and deflated bytes straight
 * into the file and records its name, CRC, sizes and offset. Finish writes the central directory
 * and its end record from those records. Write is the only place bytes reach the file, and
 * offset_, which it advances, gives every entry's offset and the directory's start. Sizes and
 * counts are checked against the 32- and 16-bit fields before anything is written for them.
 */
#include "platform/zip_writer.h"

#include <cerrno>
#include <limits>

#include "platform/file_calls.h"
#include "platform/system_error.h"

namespace keppora {
namespace {

// Signatures that open a local header, a directory record and the directory's end record, written
// little-endian.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kDirectoryHeader = 0x02014b50;
constexpr std::uint32_t kDirectoryEnd = 0x06054b50;
constexpr std::uint16_t kVersion = 20;  // 2.0: deflate
constexpr std::uint16_t kDeflated = 8;
// Every entry is dated 1980-01-01 00:00, the format's first day, so the same content always
// gives the same bytes.
constexpr std::uint16_t kDosTime = 0;
// A DOS date keeps the day in bits 0 to 4, the month in bits 5 to 8 and the years since 1980 above
// them, so this is January 1 of year 0.
constexpr std::uint16_t kDosDate = (1 << 5) | 1;
constexpr const char* kTooLarge = "文件超过了 ZIP 格式的 4 GB 上限";
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

// Little-endian, as every zip field is, so 0x0102 goes out as 02 01. Bits above the field are
// dropped.
void Put16(std::string& out, std::uint64_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint64_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, (value >> 16) & 0xFFFF);
}

// The fields the entry's local header and its directory record share, from "version needed".
void PutCommon(std::string& out, std::uint32_t crc, std::uint64_t compressedSize,
               std::uint64_t size, std::size_t nameSize) {
    Put16(out, kVersion);
    Put16(out, 0);  // flags
    Put16(out, kDeflated);
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, crc);
    Put32(out, compressedSize);
    Put32(out, size);
    Put16(out, nameSize);
    Put16(out, 0);  // extra field
}

}  // namespace

ZipWriter::ZipWriter(FileHandle file) : file_(file) {}

Status ZipWriter::Write(std::string_view bytes) {
    if (!WriteAll(file_, bytes)) {
        // errno is read at once, before another call can change it.
        const int error = errno;
        return Status::Fail(SystemErrorText(error));
    }
    // offset_ advances only by bytes that were written, so it is where the next entry or the
    // directory starts.
    offset_ += bytes.size();
    return Status::Ok();
}

Status ZipWriter::Add(std::string_view name, const DeflatedStream& data) {
    const Entry entry{std::string(name), data.crc, data.compressedSize(), data.size, offset_};
    // The largest values are the marks of the zip64 format, which this does not write.
    if (entry.size >= kMax32 || entry.offset + 30 + name.size() + entry.compressedSize >= kMax32 ||
        entries_.size() + 1 >= std::numeric_limits<std::uint16_t>::max()) {
        return Status::Fail(kTooLarge);
    }
    std::string header;
    Put32(header, kLocalHeader);
    PutCommon(header, entry.crc, entry.compressedSize, entry.size, name.size());
    header += name;
    if (Status written = Write(header); !written.ok()) {
        return written;
    }
    for (const DeflatedPiece& piece : data.pieces) {
        if (Status written = Write(piece.bytes); !written.ok()) {
            return written;
        }
    }
    // An entry is recorded only after all its bytes are in the file.
    entries_.push_back(entry);
    return Status::Ok();
}

Status ZipWriter::Finish() {
    std::string directory;
    for (const Entry& entry : entries_) {
        Put32(directory, kDirectoryHeader);
        Put16(directory, kVersion);  // made by
        PutCommon(directory, entry.crc, entry.compressedSize, entry.size, entry.name.size());
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        // The offset of the entry's local header, as recorded by Add.
        Put32(directory, entry.offset);
        directory += entry.name;
    }
    // The directory starts where the last entry ended.
    const std::uint64_t start = offset_;
    const std::uint64_t size = directory.size();
    if (start + size >= kMax32) {
        return Status::Fail(kTooLarge);
    }
    Put32(directory, kDirectoryEnd);
    Put16(directory, 0);  // this disk
    Put16(directory, 0);  // the directory's disk
    // The count goes in twice, for this disk and for all disks, since the archive has one disk.
    Put16(directory, entries_.size());
    Put16(directory, entries_.size());
    Put32(directory, size);
    Put32(directory, start);
    Put16(directory, 0);  // comment
    return Write(directory);
}

}  // namespace keppora
