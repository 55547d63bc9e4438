/*
 * Looks up a GBK character's readings in the generated table: a code picks a set in kSets, whose
 * syllable numbers operator[] turns into text.
 */
#include "store/pinyin_readings.h"

#include "store/pinyin_table.h"

namespace keppora {

std::string_view PinyinReadings::operator[](std::size_t i) const {
    const std::uint16_t syllable = syllables_[i];
    return {pinyin_table::kSyllables[syllable], pinyin_table::kSyllableLengths[syllable]};
}

PinyinReadings ReadingsOfGbk(unsigned char lead, unsigned char trail) {
    using namespace pinyin_table;
    if (lead < kFirstLead || lead > 0xFE || trail < kFirstTrail || trail > 0xFE) {
        return {};
    }
    // Lead 0x82 with trail 0x41 gives code 1 * 191 + 1 = 192, and trail 0x7F is not skipped; kSets
    // holds the count first, then the syllable numbers.
    const std::size_t code = (lead - kFirstLead) * kTrailsPerLead + (trail - kFirstTrail);
    const std::uint16_t* set = &kSets[kSetOfCode[code]];
    return {set + 1, set[0]};
}

PinyinReadings ReadingsOfGbk(std::string_view character) {
    if (character.size() != 2) {
        return {};
    }
    return ReadingsOfGbk(static_cast<unsigned char>(character[0]),
                         static_cast<unsigned char>(character[1]));
}

}  // namespace keppora
