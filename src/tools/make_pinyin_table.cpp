// Builds the pinyin table the member search looks names up in: for every GBK two-byte
// character, the Mandarin readings the Unihan database gives it (kMandarin, kHanyuPinyin,
// kXHC1983), without tones, as a cashier types them. Run by the build:
//   make_pinyin_table Unihan_Readings.txt pinyin_table.cpp

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "store/pinyin_table.h"

namespace {

// The code points of UTF-8 text; nothing for text that is not UTF-8.
std::vector<char32_t> CodePoints(std::string_view utf8) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > utf8.size()) {
            return {};
        }
        char32_t point = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// A pinyin letter without its tone mark; ü is typed v. Nothing for a combining tone mark;
// '?' for a letter pinyin does not use, which makes the reading unusable.
std::string_view Toneless(char32_t c) {
    if (c >= 'a' && c <= 'z') {
        static const std::string kLetters = "abcdefghijklmnopqrstuvwxyz";
        return std::string_view(kLetters).substr(c - 'a', 1);
    }
    if (c >= 0x300 && c <= 0x36F) {
        return "";
    }
    static const std::map<char32_t, std::string_view> kMarked = {
        {U'ā', "a"}, {U'á', "a"}, {U'ǎ', "a"}, {U'à', "a"}, {U'ē', "e"}, {U'é', "e"}, {U'ě', "e"},
        {U'è', "e"}, {U'ê', "e"}, {U'ế', "e"}, {U'ề', "e"}, {U'ī', "i"}, {U'í', "i"}, {U'ǐ', "i"},
        {U'ì', "i"}, {U'ō', "o"}, {U'ó', "o"}, {U'ǒ', "o"}, {U'ò', "o"}, {U'ū', "u"}, {U'ú', "u"},
        {U'ǔ', "u"}, {U'ù', "u"}, {U'ü', "v"}, {U'ǖ', "v"}, {U'ǘ', "v"}, {U'ǚ', "v"}, {U'ǜ', "v"},
        {U'ń', "n"}, {U'ň', "n"}, {U'ǹ', "n"}, {U'ḿ', "m"},
    };
    const auto found = kMarked.find(c);
    return found == kMarked.end() ? "?" : found->second;
}

// "zhāng" → "zhang"; empty when the reading holds anything else than pinyin letters.
std::string TonelessReading(std::string_view reading) {
    std::string letters;
    for (const char32_t c : CodePoints(reading)) {
        letters += Toneless(c);
    }
    if (letters.empty() || letters.size() > 7 || letters.find('?') != std::string::npos) {
        return {};
    }
    return letters;
}

// The readings in one field's value: "zhāng", "10019.020:tiàn,diàn 10020.030:tiǎn" or
// "0295.011,0295.012:dān 0980.030:shàn".
std::vector<std::string> ReadingsInValue(const std::string& value) {
    std::vector<std::string> readings;
    std::istringstream words(value);
    std::string word;
    while (words >> word) {
        const std::size_t colon = word.find(':');
        std::istringstream pieces(colon == std::string::npos ? word : word.substr(colon + 1));
        std::string piece;
        while (std::getline(pieces, piece, ',')) {
            if (std::string reading = TonelessReading(piece); !reading.empty()) {
                readings.push_back(std::move(reading));
            }
        }
    }
    return readings;
}

// Each character's readings, the kMandarin ones first, each once.
std::map<char32_t, std::vector<std::string>> ReadUnihan(std::istream& in) {
    std::map<char32_t, std::vector<std::string>> readings;
    std::map<char32_t, std::vector<std::string>> later;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || !line.starts_with("U+")) {
            continue;
        }
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos) {
            continue;
        }
        const std::string field = line.substr(tab1 + 1, tab2 - tab1 - 1);
        if (field != "kMandarin" && field != "kHanyuPinyin" && field != "kXHC1983") {
            continue;
        }
        const auto point = static_cast<char32_t>(std::stoul(line.substr(2, tab1 - 2), nullptr, 16));
        auto& into = field == "kMandarin" ? readings[point] : later[point];
        for (std::string& reading : ReadingsInValue(line.substr(tab2 + 1))) {
            into.push_back(std::move(reading));
        }
    }
    for (auto& [point, more] : later) {
        auto& all = readings[point];
        all.insert(all.end(), more.begin(), more.end());
    }
    for (auto& [point, all] : readings) {
        std::vector<std::string> once;
        for (const std::string& reading : all) {
            if (std::find(once.begin(), once.end(), reading) == once.end()) {
                once.push_back(reading);
            }
        }
        all = std::move(once);
    }
    return readings;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s Unihan_Readings.txt pinyin_table.cpp\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    const auto readings = ReadUnihan(in);

    // Syllables numbered in alphabetical order; each distinct set of them stored once, as its
    // count and then its numbers, set 0 being the empty one.
    std::set<std::string> syllableSet;
    for (const auto& [point, all] : readings) {
        syllableSet.insert(all.begin(), all.end());
    }
    const std::vector<std::string> syllables(syllableSet.begin(), syllableSet.end());
    const auto number = [&](const std::string& syllable) {
        return std::lower_bound(syllables.begin(), syllables.end(), syllable) - syllables.begin();
    };
    std::vector<long> sets{0};
    std::map<std::vector<std::string>, std::size_t> setStart;
    std::vector<std::size_t> setOfCode;
    std::size_t charactersRead = 0;
    // Every code in the table's own numbering, so the table and its reader cannot disagree.
    using namespace keppora::pinyin_table;
    for (std::size_t code = 0; code < kCodeCount; ++code) {
        const auto lead = static_cast<unsigned char>(kFirstLead + code / kTrailsPerLead);
        const auto trail = static_cast<unsigned char>(kFirstTrail + code % kTrailsPerLead);
        const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
        const std::vector<char32_t> points = keppora::IsGbkTrailByte(trail)
                                                 ? CodePoints(keppora::DecodeGbk(gbk))
                                                 : std::vector<char32_t>{};
        const auto found = points.size() == 1 ? readings.find(points[0]) : readings.end();
        if (found == readings.end() || found->second.empty()) {
            setOfCode.push_back(0);
            continue;
        }
        ++charactersRead;
        auto [it, added] = setStart.try_emplace(found->second, sets.size());
        if (added) {
            sets.push_back(static_cast<long>(found->second.size()));
            for (const std::string& syllable : found->second) {
                sets.push_back(number(syllable));
            }
        }
        setOfCode.push_back(it->second);
    }
    if (sets.size() > 0xFFFF || syllables.size() > 0xFFFF || charactersRead < 20000) {
        std::fprintf(stderr, "%s: unexpected readings: %zu characters, %zu syllables, %zu\n",
                     argv[1], charactersRead, syllables.size(), sets.size());
        return 1;
    }

    std::ostringstream out;
    out << "// Made by make_pinyin_table from the Unihan database's readings; do not edit.\n"
           "#include \"store/pinyin_table.h\"\n\n"
           "namespace keppora::pinyin_table {\n\n"
        << "const std::size_t kSyllableCount = " << syllables.size() << ";\n"
        << "const char kSyllables[][8] = {";
    for (std::size_t i = 0; i < syllables.size(); ++i) {
        out << (i % 10 == 0 ? "\n    " : " ") << '"' << syllables[i] << "\",";
    }
    out << "\n};\nconst std::uint8_t kSyllableLengths[] = {";
    for (std::size_t i = 0; i < syllables.size(); ++i) {
        out << (i % 20 == 0 ? "\n    " : " ") << syllables[i].size() << ',';
    }
    out << "\n};\n\nconst std::uint16_t kSets[] = {";
    for (std::size_t i = 0; i < sets.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << sets[i] << ',';
    }
    out << "\n};\n\nconst std::uint16_t kSetOfCode[kCodeCount] = {";
    for (std::size_t i = 0; i < setOfCode.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << setOfCode[i] << ',';
    }
    out << "\n};\n\n}  // namespace keppora::pinyin_table\n";

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::perror(argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
