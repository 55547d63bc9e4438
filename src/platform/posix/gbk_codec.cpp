#include "platform/gbk_codec.h"

#include <iconv.h>

#include <cerrno>

namespace keppora {
namespace {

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

}  // namespace

std::size_t AppendGbkOf(std::string_view utf8, std::string& out) {
    Converter& converter = ToGbk();
    return converter.valid() ? converter.Convert(utf8, out) : 0;
}

std::size_t AppendUtf8OfGbk(std::string_view gbk, std::string& out) {
    Converter& converter = FromGbk();
    return converter.valid() ? converter.Convert(gbk, out) : 0;
}

}  // namespace keppora
