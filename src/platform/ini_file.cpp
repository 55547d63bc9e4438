/*
 * Reads and writes GBK INI files for callers that work in UTF-8: section, key and value texts are
 * encoded to GBK before the ini_document functions see them, and found values are decoded back.
 * ReadIniFile refuses content that starts with a UTF-16 or UTF-8 byte-order mark. ReadIniValues
 * looks up all keys of one section in a single pass. WriteIniItems encodes every text, applies all
 * edits at once through SetIniValues, and replaces the file only when something changed; it
 * expects the content ReadIniFile gave.
 */
#include "platform/ini_file.h"

#include <optional>

#include "platform/atomic_write.h"
#include "platform/ini_document.h"
#include "platform/text.h"

namespace keppora {
namespace {

// A text editor's "Unicode" and "UTF-8" saves, told by their byte-order marks.
std::string_view ForeignEncoding(std::string_view bytes) {
    // Both byte orders of the UTF-16 mark are caught; the UTF-8 mark is three bytes and is tested
    // after them.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return "UTF-16（Unicode）";
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return "带 BOM 的 UTF-8";
    }
    return {};
}

}  // namespace

Result<FileContent> ReadIniFile(const std::string& path) {
    Result<FileContent> read = ReadWholeFile(path);
    if (read.ok()) {
        // Only a successful read is checked; a failed read passes on unchanged.
        if (const std::string_view encoding = ForeignEncoding(read->bytes); !encoding.empty()) {
            return Status::Fail("文件 " + path + " 是 " + std::string(encoding) +
                                " 编码的，请用文本编辑器把它另存为 GBK（ANSI）编码");
        }
    }
    return read;
}

std::vector<std::string> ReadIniValues(std::string_view content, std::string_view section,
                                       std::span<const std::string_view> keys) {
    std::vector<std::string> values(keys.size());
    // When the section does not encode, every value stays empty text.
    const GbkEncoding sectionBytes = EncodeGbk(section);
    if (!sectionBytes.ok()) {
        return values;  // a name GBK cannot hold cannot be in the file
    }
    std::vector<std::string> keyBytes;
    keyBytes.reserve(keys.size());
    for (const std::string_view key : keys) {
        keyBytes.push_back(EncodeGbk(key).bytes);  // empty, and so never found, if not GBK
    }
    // These views point into keyBytes, which must stay alive and unchanged while FindIniValues
    // runs.
    const std::vector<std::string_view> keyViews(keyBytes.begin(), keyBytes.end());
    const std::vector<std::optional<std::string>> found =
        FindIniValues(content, sectionBytes.bytes, keyViews);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // A key that did not encode is empty and is reported as missing even if a match came back
        // for it.
        if (found[k] && !keyBytes[k].empty()) {
            values[k] = DecodeGbk(*found[k]);
        }
    }
    return values;
}

Result<std::string> WriteIniItems(const std::string& path, std::string_view content,
                                  std::span<const IniItem> items) {
    // The encoded texts must outlive the edits that point into them.
    std::vector<std::string> encoded;
    encoded.reserve(items.size() * 3);
    for (const IniItem& item : items) {
        for (const std::string_view text : {item.section, item.key, item.value}) {
            GbkEncoding bytes = EncodeGbk(text);
            if (!bytes.ok()) {
                // The first text GBK cannot hold stops the whole call before any edit or write.
                return Result<std::string>(CannotStore(bytes));
            }
            encoded.push_back(std::move(bytes.bytes));
        }
    }
    std::vector<IniEdit> edits;
    edits.reserve(items.size());
    // encoded holds one section, key and value triple per item, in order: two items give six
    // strings, and the edits use indices 0-2 and 3-5.
    for (std::size_t i = 0; i < encoded.size(); i += 3) {
        edits.push_back({encoded[i], encoded[i + 1], encoded[i + 2]});
    }
    Result<std::optional<std::string>> updated = SetIniValues(content, edits);
    if (!updated.ok()) {
        // A read-back refusal from SetIniValues; nothing is written.
        return updated.status();
    }
    if (!updated.value()) {
        return std::string(content);  // already stored: the file is left alone
    }
    if (Status replaced = ReplaceFileAtomically(path, *updated.value()); !replaced.ok()) {
        return replaced;
    }
    // The new content is returned so it can serve as the content of the next write.
    return std::move(*updated.value());
}

}  // namespace keppora
