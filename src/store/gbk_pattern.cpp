#include "store/gbk_pattern.h"

#include "platform/ascii.h"
#include "platform/text.h"

namespace keppora {

GbkPattern::GbkPattern(std::string_view gbk) : bytes_(gbk), standsAlone_(gbk.size(), false) {
    for (std::size_t i = 0; i < bytes_.size(); i += GbkCharLength(bytes_, i)) {
        if (GbkCharLength(bytes_, i) == 1) {
            bytes_[i] = FoldAscii(bytes_[i]);
            standsAlone_[i] = true;
        }
    }
}

bool GbkPattern::FoundIn(std::string_view text) const {
    if (bytes_.empty()) {
        return true;
    }
    if (text.size() < bytes_.size()) {
        return false;
    }
    const std::size_t lastStart = text.size() - bytes_.size();
    for (std::size_t start = 0; start <= lastStart; start += GbkCharLength(text, start)) {
        if (MatchesAt(text, start)) {
            return true;
        }
    }
    return false;
}

// From a character of the text on, equal bytes make equal characters: the pattern's own
// characters are whole, and a byte that stands alone in it is below 0x81, so no lead byte.
bool GbkPattern::MatchesAt(std::string_view text, std::size_t start) const {
    for (std::size_t j = 0; j < bytes_.size(); ++j) {
        const char byte = text[start + j];
        if ((standsAlone_[j] ? FoldAscii(byte) : byte) != bytes_[j]) {
            return false;
        }
    }
    return true;
}

}  // namespace keppora
