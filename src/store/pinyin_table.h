#pragma once

// The pinyin table the build makes from the Unihan database's readings (make_pinyin_table):
// read it through pinyin_readings.h.

#include <cstddef>
#include <cstdint>

namespace keppora::pinyin_table {

// GBK two-byte codes: a lead byte 0x81-0xFE and a trail byte 0x40-0xFE (0x7F, no trail byte,
// keeps its place), numbered (lead - 0x81) * 191 + (trail - 0x40).
inline constexpr unsigned kFirstLead = 0x81;
inline constexpr unsigned kFirstTrail = 0x40;
inline constexpr std::size_t kTrailsPerLead = 0xFE - kFirstTrail + 1;
inline constexpr std::size_t kCodeCount = (0xFE - kFirstLead + 1) * kTrailsPerLead;

// The syllables without tones, lower case, ü as v, in alphabetical order.
extern const std::size_t kSyllableCount;
extern const char kSyllables[][8];
extern const std::uint8_t kSyllableLengths[];

// Sets of syllables, each as its count followed by the syllables' numbers; kSets[0] is the
// empty set.
extern const std::uint16_t kSets[];

// For each GBK code, where in kSets its readings start.
extern const std::uint16_t kSetOfCode[kCodeCount];

}  // namespace keppora::pinyin_table
