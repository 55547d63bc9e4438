/*
 * Writes and reads back tab-separated, checksummed record lines. RecordLine escapes each field,
 * joins the fields with tabs and appends a CRC-32 of that escaped text. SplitLog cuts a byte range
 * at LFs and passes each whole line to ParseLine, which checks the checksum before Fields
 * unescapes the text. ShownLine turns any line, whole or damaged, into printable text.
 */
#include "store/offline/record_lines.h"

#include <zlib.h>

#include <array>
#include <cstdio>

namespace keppora {
namespace {

constexpr std::size_t kChecksumLength = 8;

// CRC-32 of the text as eight lowercase hex digits, zero-padded: a CRC of 0x1F gives "0000001f".
// The array has a ninth byte for snprintf's terminating NUL.
std::string Checksum(std::string_view text) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()),
                            static_cast<uInt>(text.size()));
    std::array<char, kChecksumLength + 1> hex{};
    std::snprintf(hex.data(), hex.size(), "%08lx", static_cast<unsigned long>(crc));
    return std::string(hex.data(), kChecksumLength);
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

// The fields of a line whose checksum held; nothing for an escape we never write.
std::optional<RecordFields> Fields(std::string_view text) {
    // Starts with one empty field, so empty text is one empty field and each tab opens the next
    // one. The text a, backslash, t, b, tab, c gives two fields: a-tab-b and c.
    RecordFields fields(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            fields.emplace_back();
            continue;
        }
        if (c != '\\') {
            fields.back() += c;
            continue;
        }
        // A backslash as the last byte has nothing to escape, so the line is refused, just like
        // one with an escape letter other than the four written.
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case '\\':
                fields.back() += '\\';
                break;
            case 't':
                fields.back() += '\t';
                break;
            case 'n':
                fields.back() += '\n';
                break;
            case 'r':
                fields.back() += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return fields;
}

std::optional<RecordFields> ParseLine(std::string_view line) {
    // The fields, a tab, and the checksum of the fields as written.
    if (line.size() < kChecksumLength + 1 || line[line.size() - kChecksumLength - 1] != '\t') {
        return std::nullopt;
    }
    const std::string_view text = line.substr(0, line.size() - kChecksumLength - 1);
    if (Checksum(text) != line.substr(line.size() - kChecksumLength)) {
        return std::nullopt;
    }
    return Fields(text);
}

// The length of the UTF-8 character at text[i], or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // C0, C1 and anything above F4 start no character, and neither does a continuation byte (80 to
    // BF). Each byte that follows the lead byte must have the form 10xxxxxx.
    const std::size_t length = byte < 0x80                    ? 1
                               : byte >= 0xC2 && byte <= 0xDF ? 2
                               : byte >= 0xE0 && byte <= 0xEF ? 3
                               : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string RecordLine(const RecordFields& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            text += '\t';
        }
        AppendEscaped(text, fields[i]);
    }
    // The checksum covers the escaped text, so ParseLine can check it before unescaping. For
    // example, {"a","b"} becomes a, tab, b, tab, the CRC of those three bytes, LF.
    return text + '\t' + Checksum(text) + '\n';
}

LogLines SplitLog(std::string_view bytes, std::uint64_t offset) {
    LogLines split;
    // end starts at offset, so bytes with no LF at all leave the read position unchanged. For
    // "x\nyz" at offset 100 there is one line at 100 and end is 102, with "yz" left for a later
    // read. Each line's view points into `bytes`, which must outlive the result.
    split.end = offset;
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
         start = end + 1, end = bytes.find('\n', start)) {
        const std::string_view line = bytes.substr(start, end - start);
        split.lines.push_back({offset + start, line, ParseLine(line)});
        split.end = offset + end + 1;
    }
    return split;
}

std::string ShownLine(std::string_view bytes) {
    std::string shown;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8Length(bytes, i);
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Control bytes, and bytes that start no valid UTF-8 character, are shown one at a time:
        // tab and CR by their escapes, all others as \xNN in uppercase hex.
        if (length == 0 || (length == 1 && byte < 0x20)) {
            if (byte == '\t') {
                shown += "\\t";
            } else if (byte == '\r') {
                shown += "\\r";
            } else {
                std::array<char, 5> hex{};
                std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
                shown += hex.data();
            }
            ++i;
            continue;
        }
        shown.append(bytes.substr(i, length));
        i += length;
    }
    return shown;
}

}  // namespace keppora
