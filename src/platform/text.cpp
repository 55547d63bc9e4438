#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace keppora {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// One converter per direction and thread, opened on first use: iconv_open is far too slow to
// pay on every item read.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of `in` as it can, appending to `out`. Returns the number of input
    // bytes consumed; fewer than in.size() means iconv stopped at a byte it could not take.
    std::size_t Convert(std::string_view in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        while (inLeft > 0) {
            char buffer[4096];
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
                break;
            }
        }
        return in.size() - inLeft;
    }

  private:
    iconv_t cd_;
};

Converter& ToGbk() {
    thread_local Converter converter("CP936", "UTF-8");
    return converter;
}

Converter& FromGbk() {
    thread_local Converter converter("UTF-8", "CP936");
    return converter;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    if (text.empty()) {
        return 0;
    }
    const unsigned char first = byte(0);
    if (first < 0x80) {
        return 1;
    }
    if (first >= 0xC2 && first <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (first >= 0xE0 && first <= 0xEF) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        if ((first == 0xE0 && byte(1) < 0xA0) || (first == 0xED && byte(1) >= 0xA0)) {
            return 0;  // overlong, or a surrogate
        }
        return 3;
    }
    if (first >= 0xF0 && first <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        if ((first == 0xF0 && byte(1) < 0x90) || (first == 0xF4 && byte(1) >= 0x90)) {
            return 0;  // overlong, or beyond U+10FFFF
        }
        return 4;
    }
    return 0;
}

// The first character of the text that does not survive encoding and decoding on its own.
std::string_view FirstCharacterNotKept(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(utf8.substr(i)), 1);
        const std::string_view character = utf8.substr(i, length);
        std::string bytes;
        const bool encoded = ToGbk().Convert(character, bytes) == character.size();
        if (!encoded || DecodeGbk(bytes) != character) {
            return character;
        }
        i += length;
    }
    return kReplacement;
}

}  // namespace

GbkEncoding EncodeGbk(std::string_view utf8) {
    GbkEncoding result;
    if (IsAscii(utf8)) {
        result.bytes.assign(utf8);
        return result;
    }
    Converter& converter = ToGbk();
    if (!converter.valid()) {
        result.unencodable.assign(kReplacement);
        return result;
    }
    result.bytes.reserve(utf8.size());
    const std::size_t done = converter.Convert(utf8, result.bytes);
    if (done < utf8.size()) {
        const std::string_view rest = utf8.substr(done);
        const std::size_t length = Utf8SequenceLength(rest);
        result.unencodable.assign(length > 0 ? rest.substr(0, length) : kReplacement);
        result.bytes.clear();
        return result;
    }
    // glibc's converter reports success for some characters it drops (the tag characters
    // U+E0000 to U+E007F among them). What does not come back as typed is not stored.
    if (DecodeGbk(result.bytes) != utf8) {
        result.unencodable.assign(FirstCharacterNotKept(utf8));
        result.bytes.clear();
    }
    return result;
}

std::string DecodeGbk(std::string_view gbk) {
    std::string out;
    if (IsAscii(gbk)) {
        out.assign(gbk);
        return out;
    }
    Converter& converter = FromGbk();
    out.reserve(gbk.size() + gbk.size() / 2);
    std::size_t i = 0;
    while (i < gbk.size()) {
        // Take the longest run of well-formed characters and hand it to iconv in one go.
        std::size_t end = i;
        while (end < gbk.size()) {
            const auto c = static_cast<unsigned char>(gbk[end]);
            if (c <= 0x80) {
                ++end;  // ASCII, or 0x80 for the euro sign
            } else if (IsGbkLeadByte(c) && end + 1 < gbk.size() &&
                       IsGbkTrailByte(static_cast<unsigned char>(gbk[end + 1]))) {
                end += 2;
            } else {
                break;
            }
        }
        while (i < end) {
            const std::size_t done =
                converter.valid() ? converter.Convert(gbk.substr(i, end - i), out) : 0;
            i += done;
            if (i < end) {
                // A well-formed pair the code page leaves unassigned is one character, so it
                // gets one replacement mark.
                out.append(kReplacement);
                i += IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) ? 2 : 1;
            }
        }
        if (i < gbk.size()) {
            // A byte that starts no character: replaced on its own, the next byte is kept.
            out.append(kReplacement);
            ++i;
        }
    }
    return out;
}

}  // namespace keppora
