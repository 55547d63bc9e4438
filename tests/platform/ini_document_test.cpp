/*
 * Tests the in-memory INI functions that work on GBK bytes, which must all keep the same reading
 * rules. The rules are: ASCII letters fold case, GBK characters never do; the first of duplicate
 * sections or keys wins; a GBK second byte is never taken as ']', '[', '=' or a letter. Writers
 * are checked against the reader: each SetIniValue result must give its value back through
 * FindIniValue, and SetIniValues must give what one SetIniValue per edit gives. FindIniValues,
 * ForEachIniSection and RepeatedIniNames are in turn held to what FindIniValue and SameIniName
 * decide one at a time.
 */
#include "platform/ini_document.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace keppora {
namespace {

// GBK names used below. Their second bytes look like ASCII syntax or letters:
//   誡 D5 5D and 乚 81 5D end in ']';
//   漢 9D 68 and 滺 9D 48 differ only as 'h' and 'H' do;
//   說 D5 66 and 誇 D5 46 differ only as 'f' and 'F' do.
const std::string kJie = "\xD5\x5D";
// Like kJie, this ends in the byte 0x5D, so a header scan that ended a name at any 0x5D would cut
// the section name after its lead byte.
const std::string kYin = "\x81\x5D";
// These two differ only in the second byte, 0x68 against 0x48, so folding ASCII case byte by byte
// would make them one name; the cases below require them to stay apart.
const std::string kHan = "\x9D\x68";
const std::string kYou = "\x9D\x48";
// A second such pair, second bytes 0x66 and 0x46, for the same check with other letters.
const std::string kShuo = "\xD5\x66";
const std::string kKua = "\xD5\x46";
// These make member-shaped content for the last find case and the set cases, with kZhangSan as a
// value.
const std::string kName = "\xD0\xD5\xC3\xFB";    // 姓名
const std::string kPhone = "\xCA\xD6\xBB\xFA";   // 手机
const std::string kPoints = "\xBB\xFD\xB7\xD6";  // 积分
const std::string kZhangSan = "\xD5\xC5\xC8\xFD";

struct FindCase {
    const char* name;
    std::string content;
    std::string section;
    std::string key;
    // std::nullopt means the key must be reported absent, which is not the same as "": a line
    // "flag" with no '=' is a present key with an empty value.
    std::optional<std::string> value;
};

TEST(FindIniValueTest, followsTheProfileRules) {
    // A quote pair is stripped once, and only when both ends hold the same quote. So k=""v"" gives
    // "v" with its inner quotes, and k="v' keeps both. A later duplicate section is never read,
    // even for a key only it holds. The lone lead byte 0xD5 before CR LF must not swallow the
    // break, or the next key would join its line.
    const FindCase cases[] = {
        {"CR LF", "[a]\r\nk=v\r\n", "a", "k", "v"},
        {"LF", "[a]\nk=v\nj=w\n", "a", "j", "w"},
        {"CR", "[a]\rk=v\rj=w", "a", "j", "w"},
        {"mixed line ends", "[a]\r\nx=1\ny=2\rz=3\r\n", "a", "z", "3"},
        {"no final line break", "[a]\r\nk=v", "a", "k", "v"},
        {"missing section", "[a]\r\nk=v\r\n", "b", "k", std::nullopt},
        {"missing key", "[a]\r\nk=v\r\n", "a", "j", std::nullopt},
        {"key of another section", "[a]\r\nk=v\r\n[b]\r\nj=w\r\n", "a", "j", std::nullopt},
        {"text before the first section", "k=v\r\n[a]\r\nj=w\r\n", "a", "k", std::nullopt},
        {"blanks around names and value", "  [ a\t]  ; x\r\n\t k \t=\t v v \t\r\n", "a", "k",
         "v v"},
        {"header without ']'", "[a b \r\nk=v\r\n", "a b", "k", "v"},
        {"value holds '='", "[a]\r\nk = x=y\r\n", "a", "k", "x=y"},
        {"key line without '='", "[a]\r\nflag\r\nk=v\r\n", "a", "flag", ""},
        {"empty value", "[a]\r\nk=\r\n", "a", "k", ""},
        {"comment is no key", "[a]\r\n;k=x\r\n  ; k=y\r\n", "a", "k", std::nullopt},
        {"comment skipped", "[a]\r\n;k=x\r\nk=real\r\n", "a", "k", "real"},
        {"blank lines skipped", "[a]\r\n\r\n \t\r\n\nk=v\r\n", "a", "k", "v"},
        {"double quotes", "[a]\r\nk = \"a b\" \r\n", "a", "k", "a b"},
        {"single quotes", "[a]\r\nk='v'\r\n", "a", "k", "v"},
        {"only one pair stripped", "[a]\r\nk=\"\"v\"\"\r\n", "a", "k", "\"v\""},
        {"quotes inside kept", "[a]\r\nk=\"a\"b\"\r\n", "a", "k", "a\"b"},
        {"mismatched quotes kept", "[a]\r\nk=\"v'\r\n", "a", "k", "\"v'"},
        {"lone quote kept", "[a]\r\nk=\"\r\n", "a", "k", "\""},
        {"blanks inside quotes kept", "[a]\r\nk=' v '\r\n", "a", "k", " v "},
        {"first of duplicate keys", "[a]\r\nk=1\r\nk=2\r\n", "a", "k", "1"},
        {"first of duplicate sections", "[a]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n", "a", "k", "1"},
        {"later duplicate section unreachable", "[a]\r\nk=1\r\n[a]\r\nj=3\r\n", "a", "j",
         std::nullopt},
        {"ASCII case-insensitive", "[Card]\r\nPoints=7\r\n", "cARD", "pOINTS", "7"},
        {"blanks around the asked names", "[a]\r\nk=v\r\n", " a\t", " k ", "v"},
        {"section 誡", "[" + kJie + "]\r\nk=1\r\n", kJie, "k", "1"},
        {"誡 is not its lead byte", "[" + kJie + "]\r\nk=1\r\n", "\xD5", "k", std::nullopt},
        {"section 乚 with blanks", "[ " + kYin + " ]\r\nk=2\r\n", kYin, "k", "2"},
        {"乚 ends at the real ']'", "[" + kYin + "]x]\r\nk=3\r\n", kYin, "k", "3"},
        {"漢 and 滺 differ", "[a]\r\n" + kHan + "=han\r\n" + kYou + "=you\r\n", "a", kYou, "you"},
        {"滺 and 漢 differ", "[a]\r\n" + kYou + "=you\r\n" + kHan + "=han\r\n", "a", kHan, "han"},
        {"說 and 誇 differ", "[a]\r\n" + kKua + "=kua\r\n" + kShuo + "=shuo\r\n", "a", kShuo,
         "shuo"},
        {"GBK section names never fold", "[" + kHan + "]\r\nk=1\r\n", kYou, "k", std::nullopt},
        {"'[' as second byte starts no section", "[a]\r\n\x81[=1\r\nk=2\r\n", "a", "k", "2"},
        {"'[' inside a line starts no section", "[a]\r\nk=[b]\r\nj=1\r\n", "b", "j", std::nullopt},
        {"'[' as second byte starts no section either", "[a]\r\n\x81[b]\r\nj=1\r\n", "b", "j",
         std::nullopt},
        {"'[' as second byte in a key", "[a]\r\n\x81[=1\r\n", "a", "\x81[", "1"},
        {"broken lead byte keeps lines apart", "[a]\r\nk=\xD5\r\nj=2\r\n", "a", "j", "2"},
        {"broken lead byte in the value", "[a]\r\nk=\xD5\r\nj=2\r\n", "a", "k", "\xD5"},
        {"member section",
         "[8880122]\r\n" + kPoints + "=1\r\n[8880123]\r\n" + kName + "=" + kZhangSan + "\r\n" +
             kPhone + "=13800138000\r\n" + kPoints + "=120\r\n",
         "8880123", kPoints, "120"},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals checks presence as well as text, and SCOPED_TRACE names the failing
        // case.
        EXPECT_EQ(FindIniValue(c.content, c.section, c.key), c.value);
    }
}

struct CheckCase {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
    // The exact message is compared, so a change of wording fails these cases.
    std::string reason;  // empty: accepted
};

// A ']' in a key or value is accepted, because only a section header ends at ']'. A section ending
// in kJie or kYin is accepted, because its 0x5D is the second byte of a character. "\xFF]" is
// refused, because 0xFF leads no pair and its ']' stands alone.
TEST(CheckIniItemTest, refusesWhatWouldBreakTheLines) {
    using namespace std::string_literals;
    const std::string kAccepted;
    // The s suffix on the NUL cases keeps the byte after the NUL; a plain literal would end the
    // string there.
    const std::string kLineBreakOrNul = "分区名、键名和值都不能含有回车、换行或空字符";
    const std::string kBracketInSection = "分区名不能含有“]”";
    const std::string kEmptyName = "分区名和键名都不能是空的";
    const CheckCase cases[] = {
        {"plain", "8880123", kPoints, "120", kAccepted},
        {"empty value", "a", "k", "", kAccepted},
        {"誡 ends in a second byte ']'", kJie, kName, kZhangSan, kAccepted},
        {"乚 too", kYin, "k", "v", kAccepted},
        {"']' in key or value", "a", "k]", "v]", kAccepted},
        {"CR in section", "a\rb", "k", "v", kLineBreakOrNul},
        {"LF in section", "a\nb", "k", "v", kLineBreakOrNul},
        {"NUL in section", "a\0b"s, "k", "v", kLineBreakOrNul},
        {"CR in key", "a", "k\r", "v", kLineBreakOrNul},
        {"LF in key", "a", "\nk", "v", kLineBreakOrNul},
        {"NUL in key", "a", "k\0"s, "v", kLineBreakOrNul},
        {"CR in value", "a", "k", "1\r", kLineBreakOrNul},
        {"LF in value", "a", "k", "1\n[b]", kLineBreakOrNul},
        {"NUL in value", "a", "k", "1\0"s, kLineBreakOrNul},
        {"']' in section", "a]b", "k", "v", kBracketInSection},
        {"']' after a byte that leads nothing", "\xFF]", "k", "v", kBracketInSection},
        {"empty key", "a", "", "v", kEmptyName},
        {"blank key", "a", " \t", "v", kEmptyName},
        {"empty section", "", "k", "v", kEmptyName},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Status status = CheckIniItem(c.section, c.key, c.value);
        // Both are checked, so an accepted status must carry an empty reason and a refusal must
        // not be ok.
        EXPECT_EQ(status.ok(), c.reason.empty());
        EXPECT_EQ(status.reason(), c.reason);
    }
}

struct SetCase {
    const char* name;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    // The whole expected content, byte for byte, so any change outside the edited line fails.
    std::string after;
};

TEST(SetIniValueTest, changesOnlyWhatItMust) {
    // This mixes "key = value" spacing, a trailing blank, a blank line and an LF-ended section
    // after CR LF ones, so the first two cases show which bytes a change keeps.
    const std::string member = "; members\r\n[8880123]\r\n" + kName + " = " + kZhangSan + "\r\n" +
                               kPoints + " = 100 \r\n\r\n[8880124]\n" + kPoints + "=5\n";
    // A changed line is rewritten as key=value: the key keeps its spelling in the file, leading
    // blanks and old spacing go, and the line's own break stays. For example, "  KEY = 1" set to 2
    // becomes "KEY=2". A new key goes after the first matching section's last key line, before
    // comments and blank lines. New lines end in CR LF. A break is added before them only when the
    // content does not already end in one.
    const SetCase cases[] = {
        {"changed value, every other byte kept", member, "8880123", kPoints, "250",
         "; members\r\n[8880123]\r\n" + kName + " = " + kZhangSan + "\r\n" + kPoints +
             "=250\r\n\r\n[8880124]\n" + kPoints + "=5\n"},
        {"LF line keeps its LF", member, "8880124", kPoints, "6",
         "; members\r\n[8880123]\r\n" + kName + " = " + kZhangSan + "\r\n" + kPoints +
             " = 100 \r\n\r\n[8880124]\n" + kPoints + "=6\n"},
        {"CR file", "[a]\rk=1\rj=2", "a", "k", "9", "[a]\rk=9\rj=2"},
        {"key spelled as in the file", "[A]\r\n  KEY = 1\r\n", "a", "key", "2", "[A]\r\nKEY=2\r\n"},
        {"first of duplicate keys", "[a]\r\nk=1\r\nk=2\r\n", "a", "k", "3",
         "[a]\r\nk=3\r\nk=2\r\n"},
        {"unterminated last line", "[a]\r\nk=1", "a", "k", "22", "[a]\r\nk=22"},
        {"bytes that are not GBK kept", "[a]\r\nbad=\xFF\x81\r\nk=1\r\n\x80\xFE", "a", "k", "2",
         "[a]\r\nbad=\xFF\x81\r\nk=2\r\n\x80\xFE"},
        {"new key after the last key line", "[a]\r\nk=1\r\n; note\r\n\r\n[b]\r\nx=1\r\n", "a", "j",
         "2", "[a]\r\nk=1\r\nj=2\r\n; note\r\n\r\n[b]\r\nx=1\r\n"},
        {"new key in an LF file ends in CR LF", "[a]\nk=1\n", "a", "j", "2", "[a]\nk=1\nj=2\r\n"},
        {"new key after an unterminated last line", "[a]\r\nk=1", "a", "j", "2",
         "[a]\r\nk=1\r\nj=2\r\n"},
        {"new key in a section without keys", "[a]\r\n; c\r\n[b]\r\n", "a", "j", "2",
         "[a]\r\nj=2\r\n; c\r\n[b]\r\n"},
        {"new key after an unterminated header", "[a]", "a", "j", "2", "[a]\r\nj=2\r\n"},
        {"new key goes to the first duplicate section", "[a]\r\nk=1\r\n[a]\r\nj=5\r\n", "a", "j",
         "6", "[a]\r\nk=1\r\nj=6\r\n[a]\r\nj=5\r\n"},
        {"漢 is not 滺", "[" + kYin + "]\r\n" + kHan + "=1\r\n", kYin, kYou, "2",
         "[" + kYin + "]\r\n" + kHan + "=1\r\n" + kYou + "=2\r\n"},
        {"說 is not 誇", "[a]\r\n" + kKua + "=1\r\n", "a", kShuo, "2",
         "[a]\r\n" + kKua + "=1\r\n" + kShuo + "=2\r\n"},
        {"section 誡 found", "[" + kJie + "]\r\nk=1\r\n", kJie, "k", "2",
         "[" + kJie + "]\r\nk=2\r\n"},
        {"new section", "[a]\r\nk=1\r\n", "b", "j", "2", "[a]\r\nk=1\r\n[b]\r\nj=2\r\n"},
        {"new section after an unterminated line", "[a]\r\nk=1", "b", "j", "2",
         "[a]\r\nk=1\r\n[b]\r\nj=2\r\n"},
        {"new section after LF", "[a]\nk=1\n", "b", "j", "2", "[a]\nk=1\n[b]\r\nj=2\r\n"},
        {"new section after CR", "[a]\rk=1\r", "b", "j", "2", "[a]\rk=1\r[b]\r\nj=2\r\n"},
        {"new section 誡", "", kJie, kName, kZhangSan,
         "[" + kJie + "]\r\n" + kName + "=" + kZhangSan + "\r\n"},
        {"text before the first section is no section", "k=1\r\n", "a", "k", "2",
         "k=1\r\n[a]\r\nk=2\r\n"},
        {"asked names are trimmed", "", " a\t", " k ", "v", "[a]\r\nk=v\r\n"},
        {"empty value", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string after =
            SetIniValue(c.before, c.section, c.key, c.value).value_or("<unchanged>");
        EXPECT_EQ(after, c.after);
        // This ties the writer to the reader: whatever is written must be found again as the value
        // set.
        EXPECT_EQ(FindIniValue(after, c.section, c.key), c.value) << "reads back";
    }
}

// nullopt means the content is left as it is. k="1" counts as stored both for 1, which the reader
// gives after stripping the quotes, and for "1", which is spelled exactly as it stands in the
// file.
TEST(SetIniValueTest, storedValue_changesNothing) {
    const std::string cases[][4] = {
        {"[a]\r\nk = 1 \r\n", "a", "k", "1"},
        {"[a]\r\nk=\"1\"\r\n", "a", "k", "1"},
        {"[a]\r\nk=\"1\"\r\n", "a", "k", "\"1\""},  // spelled exactly as stored
        {"[A]\nK=\n", "a", "k", ""},
        {"[" + kJie + "]\r\n" + kYou + "=" + kZhangSan, kJie, kYou, kZhangSan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(SetIniValue(c[0], c[1], c[2], c[3]), std::nullopt);
    }
}

// Sections a through d cover a plain key, a quoted key in other case, a key-only line, a duplicate
// key, a commented key, and a missing section.
TEST(FindIniValuesTest, givesWhatFindIniValueGives_forEachKey) {
    const std::string content =
        "[a]\r\nk=1\r\n[b]\r\n  K = \"2\" \r\nj\r\nk=3\r\n; i=4\r\n[c]\r\ni=5\r\n";
    for (const char* section : {"a", "b", "c", "d"}) {
        SCOPED_TRACE(section);
        const std::string_view keys[] = {"k", "j", "i", "x"};
        const std::vector<std::optional<std::string>> values =
            FindIniValues(content, section, keys);
        // Asserted first, so the indexing below stays in range; one answer per asked key, in the
        // keys' order.
        ASSERT_EQ(values.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(values[k], FindIniValue(content, section, keys[k])) << keys[k];
        }
    }
}

struct ReadBackCase {
    const char* name;
    std::string section;
    std::string key;
};

// Items the line checks let through but the reader would not give back: each save would
// then add another line or section, and the value would be lost.
TEST(SetIniValuesTest, itemsThatWouldNotReadBack_areRefused_withTheWholeEdit) {
    // Each item passes the line checks but would read back differently: "k=1" as key k, ";k" as a
    // comment, "[k]" as a header, and " =k" as an empty key. A trailing lone lead byte pairs with
    // the header's ']', as 0x81 0x5D does in kYin, so the header never closes.
    const ReadBackCase cases[] = {
        {"'=' in the key", "a", "k=1"},
        {"key starting with ';'", "a", ";k"},
        {"key starting with '['", "a", "[k]"},
        {"key of blanks and '='", "a", " =k"},
        {"section ending in a lone lead byte", "8880\x81", "k"},
        {"section of a lone lead byte", "\xD5", "k"},
    };
    const std::string content = "[a]\r\nk=1\r\n";
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first edit is valid on its own; the refusal of the second must fail the whole call,
        // so no text with only the first edit comes back.
        const IniEdit edits[] = {{"a", "k", "2"}, {c.section, c.key, "v"}};
        const Result<std::optional<std::string>> updated = SetIniValues(content, edits);
        EXPECT_FALSE(updated.ok());
        EXPECT_EQ(updated.reason(), "分区名或键名无法按原样保存");
    }
}

TEST(SetIniValuesTest, setsEveryItem_orSaysNothingChanged) {
    const IniEdit edits[] = {{"a", "k", " 2 "}, {"b", "j", "'x'"}, {"a", "i", "3"}};
    const Result<std::optional<std::string>> updated = SetIniValues("[a]\r\nk=1\r\n", edits);
    ASSERT_TRUE(updated.ok()) << updated.reason();
    // Values are written as given: " 2 " is stored with its blanks, although the reader would give
    // 2. The new key i joins section a after k, and section b is appended with j.
    EXPECT_EQ(*updated, "[a]\r\nk= 2 \r\ni=3\r\n[b]\r\nj='x'\r\n");
    const Result<std::optional<std::string>> again = SetIniValues(**updated, edits);
    ASSERT_TRUE(again.ok());
    // An ok result holding nullopt means nothing changed. The second run finds every value already
    // stored as spelled, which is different from a failure.
    EXPECT_EQ(*again, std::nullopt);
    const IniEdit broken[] = {{"a", "k", "1\r\n"}};
    // A CR LF in a value fails the whole call even on empty content.
    EXPECT_FALSE(SetIniValues("", broken).ok());
}

// A member's items are set with one search for the section; the result is what setting them
// one by one, each with its own search, gives.
TEST(SetIniValuesTest, itemsOfOneSection_giveWhatSettingThemOneByOneGives) {
    // Empty content, no final break, a duplicate section, a padded header with a commented key and
    // a later section, and a section with no keys before another one.
    const std::string contents[] = {
        "",
        "[8880001]\r\nname=A\r\npoints=5",  // no final line break
        // the first of two sections of that name
        "[8880002]\r\nk=1\r\n[8880001]\r\npoints=5\r\n[8880001]\r\npoints=9\r\n",
        "x=1\r\n  [ 8880001 ]  \r\n\r\n; points=7\r\npoints = 5 \r\n[b]\r\n",
        "[8880001]\r\n[8880003]\r\npoints=5\r\n",
    };
    const IniEdit edits[] = {
        {"8880001", "name", kZhangSan}, {" 8880001", "phone", "0123"}, {"8880001", "points", "6"}};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        std::string expected = content;
        for (const IniEdit& edit : edits) {
            // value_or keeps the text when an edit changes nothing, so the chain continues from
            // the last real content.
            expected = SetIniValue(expected, edit.section, edit.key, edit.value).value_or(expected);
        }
        const Result<std::optional<std::string>> updated = SetIniValues(content, edits);
        ASSERT_TRUE(updated.ok()) << updated.reason();
        // SetIniValues returns nullopt when nothing changes, so that is mapped back to the
        // original content before comparing.
        EXPECT_EQ(updated->value_or(content), expected);
    }
}

// What a walk saw, one line per section or item.
std::string Walked(std::string_view content) {
    std::string seen;
    // The section callback gets the trimmed name, and the item callback gets each key with the
    // value as the reader would give it.
    ForEachIniSection(
        content, [&](std::string_view name) { seen.append("[").append(name).append("]\n"); },
        [&](std::string_view key, std::string_view value) {
            seen.append(key).append("=").append(value).append("\n");
        });
    return seen;
}

TEST(ForEachIniSectionTest, walksSectionsAndItems_asTheReaderReadsThem) {
    const std::string content =
        "k=0\r\n[a]\r\n  k = \"1\" \r\n; c=2\r\n\r\nflag\n[ " + kJie + " ]x]\rj='3'\r\n[a]\r\nk=4";
    EXPECT_EQ(Walked(content), "[a]\nk=1\nflag=\n[" + kJie + "]\nj=3\n[a]\nk=4\n");
}

// Lines are split eight bytes at a time: a break at every place in a word, after bytes below
// 0x0E that break nothing (tab, NUL, VT, FF), ends its line there and nowhere else.
TEST(ForEachIniSectionTest, everyLineBreak_endsItsLineWhereverItFalls) {
    using namespace std::string_literals;
    // Tab, NUL, VT and FF all lie below 0x0E without being CR or LF, and the final 'y' is plain
    // text.
    const std::string noBreaks = "\t\0\x0B\x0Cy"s;
    for (const std::string lineBreak : {"\r\n", "\n", "\r"}) {
        // Values from 2 to 21 bytes shift each following break across every offset within an
        // eight-byte word.
        for (std::size_t length = 0; length < 20; ++length) {
            std::string value = "v";
            for (std::size_t i = 0; i < length; ++i) {
                value += noBreaks[i % noBreaks.size()];
            }
            value += "w";
            SCOPED_TRACE(::testing::Message()
                         << "break " << lineBreak.size() << ", value " << value.size() << " bytes");
            const std::string content =
                "[s]" + lineBreak + "k=" + value + lineBreak + "j=" + value + "\rx" + lineBreak;
            EXPECT_EQ(Walked(content), "[s]\nk=" + value + "\nj=" + value + "\nx=\n");
        }
    }
}

struct RepeatCase {
    const char* name;
    std::vector<std::string_view> names;
    std::vector<bool> repeated;
};

// A name is marked when an earlier name in the list is the same under the reader's rules. So "A5"
// after "a5" and "1\t" after "1" are marked, while the GBK pairs differing only in a letter-like
// second byte are not.
TEST(RepeatedIniNamesTest, marksEveryNameTheReaderNeverReaches) {
    const RepeatCase cases[] = {
        {"none", {}, {}},
        {"cards going up, the administrator's first",
         {"999999", "8880001", "8880002"},
         {false, false, false}},
        {"cards in any order", {"8880002", "999999", "8880001"}, {false, false, false}},
        {"the same card again", {"8880001", "8880002", "8880001"}, {false, false, true}},
        {"the same card just after", {"8880001", "8880001"}, {false, true}},
        {"letters regardless of case", {"a5", "b", "A5"}, {false, false, true}},
        {"capitals first, in going-up order", {"A5", "a5"}, {false, true}},
        {"blanks around, in going-up order", {"1", "2", "1\t"}, {false, false, true}},
        {"漢 and 滺 differ only as h and H do", {kHan, kYou, kHan}, {false, false, true}},
        {"說 and 誇 too", {kShuo, kKua}, {false, false}},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RepeatedIniNames(c.names), c.repeated);
    }
}

// Many names, so the table fills and wraps: the marks are those of comparing every pair.
TEST(RepeatedIniNamesTest, manyNames_sameMarksAsComparingEveryPair) {
    // The parts differ only in case, a leading blank, a leading zero, a GBK pair or a lone lead
    // byte, so joined names collide in many ways.
    const std::string_view parts[] = {"a", "A", " a", "1", "01", kHan, kYou, "\x81", "b"};
    std::vector<std::string> made;
    // Three rounds of 9 by 9 give 243 names. Since 7 and 9 share no factor, (i*7+round)%9 reorders
    // the first part each round, so repeats fall both near and far apart.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            for (std::size_t j = 0; j < std::size(parts); ++j) {
                made.push_back(std::string(parts[(i * 7 + round) % std::size(parts)]) +
                               std::string(parts[j]));
            }
        }
    }
    const std::vector<std::string_view> names(made.begin(), made.end());
    std::vector<bool> expected(names.size(), false);
    // This is the reference: each name is marked if SameIniName matches any earlier one, and the
    // search stops at the first match.
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = 0; j < i && !expected[i]; ++j) {
            expected[i] = SameIniName(names[i], names[j]);
        }
    }
    EXPECT_EQ(RepeatedIniNames(names), expected);
}

}  // namespace
}  // namespace keppora
