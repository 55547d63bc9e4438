/*
 * Finds typed letters in a GBK name by tracking, as bits, every count of letters matched so far.
 * FoundIn walks the name character by character and adds a fresh start each time. AfterCharacter
 * moves the counts on through an ASCII letter or through any pinyin reading from ReadingsOfGbk.
 */
#include "store/pinyin_pattern.h"

#include <bit>

#include "platform/ascii.h"
#include "platform/text.h"
#include "store/pinyin_readings.h"

namespace keppora {
namespace {

// One bit for each count of letters matched, from none to all.
constexpr std::size_t kMostLetters = 63;

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Over 63 letters, bit 1 << count would not fit in 64 bits, so the pattern stays empty; any
// non-letter empties it too, even after letters were kept.
PinyinPattern::PinyinPattern(std::string_view typed) {
    if (typed.size() > kMostLetters) {
        return;
    }
    for (const char c : typed) {
        if (!IsAsciiLetter(c)) {
            letters_.clear();
            return;
        }
        letters_.push_back(FoldAscii(c));
    }
}

bool PinyinPattern::FoundIn(std::string_view name) const {
    if (letters_.empty()) {
        return false;
    }
    const Reached all = Reached{1} << letters_.size();
    Reached reached = 0;
    // For zs in 张三, all is 4: 张 (zhang) turns start bit 1 into 2, then 三 (san), from 2|1, sets 4,
    // so the search returns true.
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = GbkCharLength(name, at);
        // Bit 0: the letters may also start at this character.
        reached = AfterCharacter(name, at, length, reached | 1);
        if ((reached & all) != 0) {
            return true;
        }
        at += length;
    }
    return false;
}

PinyinPattern::Reached PinyinPattern::AfterCharacter(std::string_view name, std::size_t at,
                                                     std::size_t length, Reached before) const {
    const std::size_t count = letters_.size();
    Reached after = 0;
    if (length == 1) {
        const char c = name[at];
        if (!IsAsciiLetter(c)) {
            return 0;
        }
        // Each set bit p is taken lowest first; a folded letter match moves it to p+1, and a full
        // count goes nowhere.
        for (Reached from = before; from != 0; from &= from - 1) {
            const auto p = static_cast<std::size_t>(std::countr_zero(from));
            if (p < count && letters_[p] == FoldAscii(c)) {
                after |= Reached{1} << (p + 1);
            }
        }
        return after;
    }
    const PinyinReadings readings = ReadingsOfGbk(static_cast<unsigned char>(name[at]),
                                                  static_cast<unsigned char>(name[at + 1]));
    for (std::size_t r = 0; r < readings.size(); ++r) {
        const std::string_view syllable = readings[r];
        for (Reached from = before; from != 0; from &= from - 1) {
            // Every start of the syllable that the letters from p on begin with.
            const auto p = static_cast<std::size_t>(std::countr_zero(from));
            // Each k consumes one more letter, so z and zh both advance through 张; a character
            // without readings returns 0, and matching restarts after it.
            for (std::size_t k = 0;
                 k < syllable.size() && p + k < count && letters_[p + k] == syllable[k]; ++k) {
                after |= Reached{1} << (p + k + 1);
            }
        }
    }
    return after;
}

}  // namespace keppora
