#include "store/folder/member_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/ini_document.h"
#include "platform/text.h"

namespace keppora {
namespace {

// About what a member's section takes in a shop's file, card, name, phone and points with their
// line breaks: room for the list at once in the usual file, instead of copying it as it grows.
constexpr std::size_t kBytesPerMember = 48;

// 姓名, 手机 and 积分 are two GBK characters each: a key is one of them when its four bytes are,
// compared as one word rather than with a call per key line.
std::uint32_t Word(std::string_view fourBytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, fourBytes.data(), sizeof word);
    return word;
}

bool IsDigits(std::string_view card) {
    return !card.empty() &&
           std::all_of(card.begin(), card.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the card, digits only, comes after the card before it (none for the first): longer,
// or as long with greater bytes, compared byte by byte as they are too short for a call to
// pay. Digits have no case and no blanks, so cards that all do so are all different.
bool IsNumberAfter(std::string_view card, std::string_view before) {
    if (card.size() != before.size()) {
        return card.size() > before.size();
    }
    std::size_t i = 0;
    while (i < card.size() && card[i] == before[i]) {
        ++i;
    }
    return i < card.size() && card[i] > before[i];
}

// Where the line after the one that ends at this CR, LF or CR LF (or the content's end) begins.
std::size_t AfterLineBreak(std::string_view content, std::size_t lineBreak) {
    if (lineBreak == content.size()) {
        return lineBreak;
    }
    const bool crLf = content[lineBreak] == '\r' && lineBreak + 1 < content.size() &&
                      content[lineBreak + 1] == '\n';
    return lineBreak + (crLf ? 2 : 1);
}

// The length of a header line of digits, as card numbers are, "[8880123]" right before its line
// break (or the content's end), without the line break; 0 for any other line. The reader takes
// such a line as that section's header too.
std::size_t DigitsHeaderLength(const char* line, const char* end) {
    if (*line != '[') {
        return 0;
    }
    const char* c = line + 1;
    while (c < end && *c >= '0' && *c <= '9') {
        ++c;
    }
    if (c == line + 1 || c == end || *c != ']') {
        return 0;
    }
    ++c;
    if (c != end && *c != '\r' && *c != '\n') {
        return 0;
    }
    return static_cast<std::size_t>(c - line);
}

// ForEachIniSection, with a short way for the line a member file is mostly made of: one of the
// three keys, '=' right after it, the value. The key's bytes are two GBK characters, so neither
// blanks nor '=' are among them and the reader would find that same key and value.
template <typename OnSection, typename OnItem>
void WalkMemberLines(std::string_view content, const std::uint32_t (&keys)[3], OnSection&& section,
                     OnItem&& item) {
    constexpr std::size_t kKeySize = sizeof keys[0];
    const char* const begin = content.data();
    const char* const end = begin + content.size();
    bool inSection = false;
    for (std::size_t pos = 0; pos < content.size();) {
        const char* const line = begin + pos;
        if (inSection && end - line > static_cast<std::ptrdiff_t>(kKeySize) &&
            line[kKeySize] == '=') {
            const std::uint32_t word = Word({line, kKeySize});
            if (word == keys[0] || word == keys[1] || word == keys[2]) {
                const char* const valueBegin = line + kKeySize + 1;
                const char* const lineBreak = ini::FindLineBreak(valueBegin, end);
                item(std::string_view(line, kKeySize),
                     ini::StripQuotes(TrimBlanks(std::string_view(
                         valueBegin, static_cast<std::size_t>(lineBreak - valueBegin)))));
                pos = AfterLineBreak(content, static_cast<std::size_t>(lineBreak - begin));
                continue;
            }
        }
        if (const std::size_t length = DigitsHeaderLength(line, end); length > 0) {
            inSection = true;
            section(std::string_view(line + 1, length - 2), true);
            pos = AfterLineBreak(content, pos + length);
            continue;
        }
        const ini::Line whole = ini::LineAt(content, pos);
        const ini::ParsedLine parsed =
            ini::ParseLine(content.substr(whole.begin, whole.end - whole.begin));
        if (parsed.kind == ini::LineKind::Section) {
            inSection = true;
            section(parsed.name, IsDigits(parsed.name));
        } else if (parsed.kind == ini::LineKind::Key && inSection) {
            item(parsed.name, ini::StripQuotes(parsed.value));
        }
        pos = whole.next;
    }
}

}  // namespace

std::vector<MemberRow> ListMembers(const MemberFile& file) {
    const std::uint32_t name = Word(EncodeGbk(kNameKey).bytes);
    const std::uint32_t phone = Word(EncodeGbk(kPhoneKey).bytes);
    const std::uint32_t points = Word(EncodeGbk(kPointsKey).bytes);

    // Every section in file order but the administrator's, with the first of each item; which
    // items the section being walked has shown so far. The administrator's sections are never
    // listed, and a section of the same name is the administrator's too, so they are left out
    // at once rather than moved over later.
    std::vector<MemberRow> sections;
    sections.reserve(file.bytes().size() / kBytesPerMember);
    bool inAdminSection = false;
    bool hasName = false;
    bool hasPhone = false;
    bool hasPoints = false;
    // How many sections have neither a name nor points, and so are no member.
    std::size_t notEnrolled = 0;
    const auto countIfNotEnrolled = [&] {
        if (!inAdminSection && !sections.empty() && sections.back().name.empty() &&
            sections.back().points.empty()) {
            ++notEnrolled;
        }
    };
    // Whether the cards so far are numbers going up, as a shop usually hands them out: then no
    // card can repeat an earlier one. Checked while each card's bytes are at hand; going back
    // to them after the walk costs about as much as the walk.
    bool numbersGoingUp = true;
    const auto section = [&](std::string_view card, bool digits) {
        countIfNotEnrolled();
        hasName = hasPhone = hasPoints = false;
        inAdminSection = card.size() == kAdminSection.size() && SameIniName(card, kAdminSection);
        if (inAdminSection) {
            return;
        }
        if (numbersGoingUp) {
            numbersGoingUp = digits && IsNumberAfter(card, sections.empty() ? std::string_view()
                                                                            : sections.back().card);
        }
        sections.push_back({card, {}, {}, {}});
    };
    // Keys come trimmed, and a name of two-byte characters only, as these three are, is the
    // same name exactly when it has the same bytes: no letter in it to fold.
    const auto item = [&](std::string_view key, std::string_view value) {
        if (inAdminSection || key.size() != sizeof name) {
            return;
        }
        const std::uint32_t word = Word(key);
        MemberRow& entry = sections.back();
        if (!hasName && word == name) {
            hasName = true;
            entry.name = value;
        } else if (!hasPhone && word == phone) {
            hasPhone = true;
            entry.phone = value;
        } else if (!hasPoints && word == points) {
            hasPoints = true;
            entry.points = value;
        }
    };
    WalkMemberLines(file.bytes(), {name, phone, points}, section, item);
    countIfNotEnrolled();
    if (numbersGoingUp && notEnrolled == 0) {
        return sections;  // every section is a member, each card once: the usual file
    }

    // The reader never reaches a section whose card came before.
    std::vector<bool> repeated;
    if (!numbersGoingUp) {
        std::vector<std::string_view> cards;
        cards.reserve(sections.size());
        for (const MemberRow& entry : sections) {
            cards.push_back(entry.card);
        }
        repeated = RepeatedIniNames(cards);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const MemberRow& entry = sections[i];
        const bool repeatedCard = !numbersGoingUp && repeated[i];
        if (!repeatedCard && (!entry.name.empty() || !entry.points.empty())) {
            sections[kept++] = entry;
        }
    }
    sections.resize(kept);
    return sections;
}

MemberTable MemberTableOf(MemberFile file) {
    // In its place for good before the rows view into it.
    auto kept = std::make_shared<const MemberFile>(std::move(file));
    std::vector<MemberRow> rows = ListMembers(*kept);
    return MemberTable(std::move(kept), std::move(rows));
}

}  // namespace keppora
