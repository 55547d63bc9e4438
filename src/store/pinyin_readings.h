#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keppora {

// The Mandarin readings of one GBK character, as a cashier types them: without tones, in lower
// case, ü as v ("zhang", "lv"). A character with several readings has them all, each once; one
// that is no hanzi, or that the readings do not cover, has none.
class PinyinReadings {
  public:
    PinyinReadings() = default;
    PinyinReadings(const std::uint16_t* syllables, std::size_t count)
        : syllables_(syllables), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](std::size_t i) const;

  private:
    const std::uint16_t* syllables_ = nullptr;
    std::size_t count_ = 0;
};

// The readings of the GBK character whose two bytes are these; none for anything else.
PinyinReadings ReadingsOfGbk(unsigned char lead, unsigned char trail);

// The readings of the GBK character that is the whole text: two bytes of a hanzi, say.
PinyinReadings ReadingsOfGbk(std::string_view character);

}  // namespace keppora
