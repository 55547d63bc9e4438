#pragma once

// INI content as GBK bytes, read and changed the way the Windows profile API does it on
// Chinese Windows: a lead byte 0x81-0xFE and the byte after it are one character, so a
// trail byte that looks like '[', ']', '=', ';' or an ASCII letter is never syntax and is
// never case-folded. Section and key names match with ASCII letters case-insensitive.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_lines.h"
#include "platform/status.h"

namespace keppora {

// The value of the first matching key in the first matching section, or nothing.
std::optional<std::string> FindIniValue(std::string_view content, std::string_view section,
                                        std::string_view key);

// The values of several keys of the first matching section, found in one pass over it; for
// each key what FindIniValue gives.
std::vector<std::optional<std::string>> FindIniValues(std::string_view content,
                                                      std::string_view section,
                                                      std::span<const std::string_view> keys);

// Walks the content in file order: section(name) for every section header, then
// item(key, value) for each of its key lines, with the key and the value as FindIniValue would
// give them (trimmed, one pair of quotes off). Names and values are views into the content.
// Lines before the first section are skipped. Duplicate sections and keys are all passed on;
// the reader sees only the first of each.
template <typename OnSection, typename OnItem>
void ForEachIniSection(std::string_view content, OnSection&& section, OnItem&& item) {
    bool inSection = false;
    for (std::size_t pos = 0; pos < content.size();) {
        const ini::Line line = ini::LineAt(content, pos);
        const ini::ParsedLine parsed =
            ini::ParseLine(content.substr(line.begin, line.end - line.begin));
        if (parsed.kind == ini::LineKind::Section) {
            inSection = true;
            section(parsed.name);
        } else if (parsed.kind == ini::LineKind::Key && inSection) {
            item(parsed.name, ini::StripQuotes(parsed.value));
        }
        pos = line.next;
    }
}

// A value as the reader gives it back: trimmed, with one pair of quotes taken off, as the
// Windows profile functions do.
std::string_view IniValueAsRead(std::string_view value);

// Whether two section or key names are the same name, as the reader compares them: ASCII
// letters regardless of case, a two-byte GBK character exactly.
bool SameIniName(std::string_view a, std::string_view b);

// For each name, whether an earlier one in the list is the same name as SameIniName compares
// them: the reader never reaches a section whose name came before. One pass over the names,
// with a hash table only when they do not simply go up as a shop's card numbers usually do.
std::vector<bool> RepeatedIniNames(std::span<const std::string_view> names);

// Refuses names and values that would break the file's line structure: CR, LF or NUL
// anywhere, or ']' in a section name; and an empty section or key name.
Status CheckIniItem(std::string_view section, std::string_view key, std::string_view value);

// The content with the item set. Every byte outside the changed or added line stays as it
// was. Nothing when the item already holds the value, so the caller need not compare the whole
// file to know. The item must have passed CheckIniItem.
std::optional<std::string> SetIniValue(std::string_view content, std::string_view section,
                                       std::string_view key, std::string_view value);

// One item to set, as GBK bytes.
struct IniEdit {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// The content with every item set as SetIniValue sets it, or nothing when each already holds
// its value. Every item is then read back from the new content; one that would not read back
// as set (a key holding '=' or starting with ';' or '[', a section name ending in a lone lead
// byte, whatever the shape) refuses the whole edit, so no input can lose a value or make the
// file grow with every save.
Result<std::optional<std::string>> SetIniValues(std::string_view content,
                                                std::span<const IniEdit> edits);

}  // namespace keppora
