#include "platform/ini_document.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/ascii.h"
#include "platform/ini_lines.h"
#include "platform/text.h"

namespace keppora {

namespace {

using ini::IsLineBreak;
using ini::Line;
using ini::LineAt;
using ini::LineKind;
using ini::ParsedLine;
using ini::ParseLine;
using ini::StripQuotes;

// ASCII letters match regardless of case; a two-byte character must match exactly, so its
// second byte is never folded.
bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    std::size_t i = 0;
    while (i < a.size()) {
        const std::size_t length = GbkCharLength(a, i);
        if (length == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
                return false;
            }
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
        i += length;
    }
    return true;
}

// Equal for names that NamesEqual finds equal: ASCII letters folded, a two-byte character's bytes
// as they are. FNV-1a, with its high bits folded in for a table indexed by the low ones.
std::size_t NameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037u;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = GbkCharLength(name, i);
        for (std::size_t k = 0; k < length; ++k) {
            const char byte = length == 1 ? FoldAscii(name[i]) : name[i + k];
            hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211u;
        }
        i += length;
    }
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

// Whether each name is its own key (no blank around it, no capital letter) and the names go up,
// shorter before longer and then by their bytes: then no name can be the same as an earlier one.
// A shop's file usually lists its cards so, the administrator's first, the others as they were
// enrolled, and this needs no table.
bool AscendingAsTheyAre(std::span<const std::string_view> names) {
    // Byte by byte: card numbers are a few bytes that share their first ones, too short for a
    // call to memcmp to pay.
    const auto before = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return a.size() < b.size();
        }
        std::size_t i = 0;
        while (i < a.size() && a[i] == b[i]) {
            ++i;
        }
        return i < a.size() && static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        if (TrimBlanks(name).size() != name.size() ||
            std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) ||
            (i > 0 && !before(names[i - 1], name))) {
            return false;
        }
    }
    return true;
}

// Whether the header line whose '[' is at content[bracket] names this (trimmed) section: the
// same answer as trimming the header's name and comparing, without scanning the name first.
bool HeaderNames(std::string_view content, std::size_t bracket, std::string_view section) {
    const std::size_t size = content.size();
    // Quick rejection for the usual header with no blank after '[': the name's last byte must
    // then sit section.size() bytes on. Card numbers share their first digits, not their last.
    const std::size_t last = bracket + section.size();
    if (!section.empty() && last < size && !IsBlank(content[bracket + 1]) &&
        FoldAscii(content[last]) != FoldAscii(section.back())) {
        return false;
    }
    std::size_t i = bracket + 1;
    while (i < size && IsBlank(content[i])) {
        ++i;
    }
    for (std::size_t j = 0; j < section.size();) {
        if (i >= size) {
            return false;
        }
        if (static_cast<unsigned char>(section[j]) < 0x80) {
            // The common case, card numbers: one byte, which FindSection has made sure is
            // neither ']' nor a line break. Any byte from 0x80 up differs from it.
            if (FoldAscii(content[i]) != FoldAscii(section[j])) {
                return false;
            }
            ++i;
            ++j;
            continue;
        }
        const std::size_t length = GbkCharLength(section, j);
        if (GbkCharLength(content, i) != length) {
            return false;
        }
        if (length == 2) {
            if (content[i] != section[j] || content[i + 1] != section[j + 1]) {
                return false;
            }
        } else if (content[i] == ']' || IsLineBreak(content[i]) ||
                   FoldAscii(content[i]) != FoldAscii(section[j])) {
            return false;  // the name ends here, or differs
        }
        i += length;
        j += length;
    }
    while (i < size && IsBlank(content[i])) {
        ++i;
    }
    return i == size || content[i] == ']' || IsLineBreak(content[i]);
}

// The header line of the first section with this name. Member files hold many thousands of
// sections, so this hops from '[' to '[' with memchr instead of parsing every line: a '['
// with nothing but blanks before it on its line starts a header, and no other '[' does.
bool FindSection(std::string_view content, std::string_view section, Line& header) {
    for (std::size_t j = 0; j < section.size(); j += GbkCharLength(section, j)) {
        if (section[j] == ']' || IsLineBreak(section[j])) {
            return false;  // no header's name can hold these
        }
    }
    const char* data = content.data();
    std::size_t pos = 0;
    while (pos < content.size()) {
        const void* hit = std::memchr(data + pos, '[', content.size() - pos);
        if (hit == nullptr) {
            return false;
        }
        const auto bracket = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        pos = bracket + 1;
        std::size_t lineStart = bracket;
        while (lineStart > 0 && IsBlank(data[lineStart - 1])) {
            --lineStart;
        }
        if (lineStart > 0 && !IsLineBreak(data[lineStart - 1])) {
            continue;
        }
        if (HeaderNames(content, bracket, section)) {
            const Line line = LineAt(content, bracket);
            header = {lineStart, line.end, line.next};
            return true;
        }
    }
    return false;
}

struct KeySearch {
    bool sectionFound = false;
    Line header;
    bool keyFound = false;
    Line keyLine;       // the matching key line, when found
    ParsedLine parsed;  // its parts
    bool anyKey = false;
    Line lastKeyLine;  // the section's last key line, when it has one
};

// Calls visit(line, parsed) for each key line from `pos` up to the next section header, and
// stops early when it returns false.
template <typename Visit>
void ForEachKeyLine(std::string_view content, std::size_t pos, Visit visit) {
    while (pos < content.size()) {
        const Line line = LineAt(content, pos);
        const ParsedLine parsed = ParseLine(content.substr(line.begin, line.end - line.begin));
        if (parsed.kind == LineKind::Section) {
            return;
        }
        if (parsed.kind == LineKind::Key && !visit(line, parsed)) {
            return;
        }
        pos = line.next;
    }
}

// FindSection, told where the section's first header is when a search of the same bytes up to
// there has found it; a header that is not there after all is searched for.
bool LocateSection(std::string_view content, std::string_view section,
                   std::optional<std::size_t> known, Line& header) {
    if (known && *known < content.size() && (*known == 0 || IsLineBreak(content[*known - 1]))) {
        std::size_t bracket = *known;
        while (bracket < content.size() && IsBlank(content[bracket])) {
            ++bracket;
        }
        if (bracket < content.size() && content[bracket] == '[' &&
            HeaderNames(content, bracket, section)) {
            const Line line = LineAt(content, bracket);
            header = {*known, line.end, line.next};
            return true;
        }
    }
    return FindSection(content, section, header);
}

KeySearch FindKey(std::string_view content, std::string_view section, std::string_view key,
                  std::optional<std::size_t> knownHeader = std::nullopt) {
    KeySearch search;
    search.sectionFound = LocateSection(content, section, knownHeader, search.header);
    if (!search.sectionFound) {
        return search;
    }
    ForEachKeyLine(content, search.header.next, [&](const Line& line, const ParsedLine& parsed) {
        if (NamesEqual(parsed.name, key)) {
            search.keyFound = true;
            search.keyLine = line;
            search.parsed = parsed;
            return false;
        }
        search.anyKey = true;
        search.lastKeyLine = line;
        return true;
    });
    return search;
}

bool EndsInLineBreak(std::string_view content) {
    return !content.empty() && IsLineBreak(content.back());
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view content, std::string_view section,
                                        std::string_view key) {
    const KeySearch search = FindKey(content, TrimBlanks(section), TrimBlanks(key));
    if (!search.keyFound) {
        return std::nullopt;
    }
    return std::string(StripQuotes(search.parsed.value));
}

std::vector<std::optional<std::string>> FindIniValues(std::string_view content,
                                                      std::string_view section,
                                                      std::span<const std::string_view> keys) {
    std::vector<std::optional<std::string>> values(keys.size());
    Line header;
    if (!FindSection(content, TrimBlanks(section), header)) {
        return values;
    }
    ForEachKeyLine(content, header.next, [&](const Line&, const ParsedLine& parsed) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (!values[k] && NamesEqual(parsed.name, TrimBlanks(keys[k]))) {
                values[k] = std::string(StripQuotes(parsed.value));
            }
        }
        return true;
    });
    return values;
}

std::string_view IniValueAsRead(std::string_view value) {
    return StripQuotes(TrimBlanks(value));
}

bool SameIniName(std::string_view a, std::string_view b) {
    return NamesEqual(TrimBlanks(a), TrimBlanks(b));
}

std::vector<bool> RepeatedIniNames(std::span<const std::string_view> names) {
    std::vector<bool> repeated(names.size(), false);
    if (AscendingAsTheyAre(names)) {
        return repeated;
    }
    std::vector<std::size_t> hashes(names.size());
    // Open addressing, at most half full: each slot holds one plus the index of a name.
    std::size_t slotCount = 16;
    while (slotCount < 2 * names.size()) {
        slotCount *= 2;
    }
    std::vector<std::size_t> slots(slotCount, 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = TrimBlanks(names[i]);
        hashes[i] = NameHash(name);
        for (std::size_t slot = hashes[i] & (slotCount - 1);; slot = (slot + 1) & (slotCount - 1)) {
            if (slots[slot] == 0) {
                slots[slot] = i + 1;
                break;
            }
            const std::size_t earlier = slots[slot] - 1;
            if (hashes[earlier] == hashes[i] && NamesEqual(TrimBlanks(names[earlier]), name)) {
                repeated[i] = true;
                break;
            }
        }
    }
    return repeated;
}

Status CheckIniItem(std::string_view section, std::string_view key, std::string_view value) {
    if (TrimBlanks(section).empty() || TrimBlanks(key).empty()) {
        return Status::Fail("分区名和键名都不能是空的");
    }
    for (const std::string_view text : {section, key, value}) {
        if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
            return Status::Fail("分区名、键名和值都不能含有回车、换行或空字符");
        }
    }
    for (std::size_t i = 0; i < section.size(); i += GbkCharLength(section, i)) {
        if (section[i] == ']') {
            return Status::Fail("分区名不能含有“]”");
        }
    }
    return Status::Ok();
}

namespace {

// SetIniValue, told where the section's header is when that is known (see LocateSection).
// Sets `header` to where the section's header is in the result, changed or not.
std::optional<std::string> SetValue(std::string_view content, std::string_view section,
                                    std::string_view key, std::string_view value,
                                    std::optional<std::size_t> knownHeader, std::size_t& header) {
    // Surrounding blanks could never be read back, so a name is stored and matched without them.
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    const KeySearch search = FindKey(content, section, key, knownHeader);
    std::string result;
    header = search.header.begin;

    if (!search.sectionFound) {
        const bool needsBreak = !content.empty() && !EndsInLineBreak(content);
        header = content.size() + (needsBreak ? 2 : 0);
        result.reserve(content.size() + section.size() + key.size() + value.size() + 10);
        result.append(content);
        if (needsBreak) {
            result.append("\r\n");
        }
        result.append("[").append(section).append("]\r\n");
        result.append(key).append("=").append(value).append("\r\n");
        return result;
    }

    if (search.keyFound) {
        const Line& line = search.keyLine;
        const std::string_view oldText = content.substr(line.begin, line.end - line.begin);
        const std::string_view keyInFile = search.parsed.name;
        const bool sameLine = oldText.size() == keyInFile.size() + 1 + value.size() &&
                              oldText.substr(0, keyInFile.size()) == keyInFile &&
                              oldText[keyInFile.size()] == '=' &&
                              oldText.substr(keyInFile.size() + 1) == value;
        if (StripQuotes(search.parsed.value) == value || sameLine) {
            return std::nullopt;
        }
        result.reserve(content.size() - oldText.size() + keyInFile.size() + 1 + value.size());
        result.append(content.substr(0, line.begin));
        result.append(keyInFile).append("=").append(value);
        result.append(content.substr(line.end));
        return result;
    }

    // A new key goes right after the section's last key line, or right after its header.
    const Line& after = search.anyKey ? search.lastKeyLine : search.header;
    const bool needsBreak = after.next == after.end;  // that line ends the file unterminated
    result.reserve(content.size() + key.size() + value.size() + 5);
    result.append(content.substr(0, after.next));
    if (needsBreak) {
        result.append("\r\n");
    }
    result.append(key).append("=").append(value).append("\r\n");
    result.append(content.substr(after.next));
    return result;
}

}  // namespace

std::optional<std::string> SetIniValue(std::string_view content, std::string_view section,
                                       std::string_view key, std::string_view value) {
    std::size_t header = 0;
    return SetValue(content, section, key, value, std::nullopt, header);
}

Result<std::optional<std::string>> SetIniValues(std::string_view content,
                                                std::span<const IniEdit> edits) {
    // The edits of one section (a member's items) search the content for it once: each edit
    // changes bytes only after the section's header, so the header stays where it was found,
    // and stays the first of its name.
    const bool oneSection = std::all_of(edits.begin(), edits.end(), [&](const IniEdit& edit) {
        return SameIniName(edit.section, edits.front().section);
    });
    std::optional<std::size_t> header;
    std::optional<std::string> updated;
    for (const IniEdit& edit : edits) {
        if (Status checked = CheckIniItem(edit.section, edit.key, edit.value); !checked.ok()) {
            return checked;
        }
        const std::string_view current = updated ? std::string_view(*updated) : content;
        std::size_t found = 0;
        if (std::optional<std::string> next = SetValue(current, edit.section, edit.key, edit.value,
                                                       oneSection ? header : std::nullopt, found)) {
            updated = std::move(next);
        }
        header = found;
    }
    if (!updated) {
        return std::optional<std::string>();
    }
    for (const IniEdit& edit : edits) {
        const KeySearch readBack = FindKey(*updated, TrimBlanks(edit.section), TrimBlanks(edit.key),
                                           oneSection ? header : std::nullopt);
        if (!readBack.keyFound ||
            StripQuotes(readBack.parsed.value) != IniValueAsRead(edit.value)) {
            return Status::Fail("分区名或键名无法按原样保存");
        }
    }
    return updated;
}

}  // namespace keppora
