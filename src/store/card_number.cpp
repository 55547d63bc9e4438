#include "store/card_number.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/ascii.h"
#include "platform/text.h"
#include "store/data_folder.h"

namespace keppora {
namespace {

constexpr std::size_t kLongestCardBytes = 64;  // in GBK

constexpr std::string_view kForbidden = "/\\:*?\"<>|[]";

// Names Windows keeps for devices: a file called CON.txt is no file there.
constexpr std::array<std::string_view, 22> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool IsDeviceName(std::string_view card) {
    const std::string_view stem = card.substr(0, card.find('.'));
    return std::any_of(kDeviceNames.begin(), kDeviceNames.end(), [&](std::string_view device) {
        return EqualsIgnoringAsciiCase(stem, device);
    });
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

bool IsBlankOrDot(char c) {
    return c == ' ' || c == '.';
}

}  // namespace

Status CheckCardNumber(std::string_view card) {
    if (card.empty()) {
        return Status::Fail("卡号是空的");
    }
    for (char c : card) {
        if (kForbidden.find(c) != std::string_view::npos ||
            IsControl(static_cast<unsigned char>(c))) {
            return Status::Fail("卡号中有不能使用的字符：" + std::string(1, c));
        }
    }
    // GBK has no C1 control characters, so this also refuses those.
    const GbkEncoding encoded = EncodeGbk(card);
    if (!encoded.ok()) {
        return Status::Fail("卡号中有不能使用的字符：" + encoded.unencodable);
    }
    // The full-width blank too: "8880001　" would look like 8880001 but be another card.
    if (IsBlankOrDot(card.front()) || IsBlankOrDot(card.back()) ||
        card.starts_with(kIdeographicSpace) || card.ends_with(kIdeographicSpace)) {
        return Status::Fail("卡号不能以空格或点开头或结尾");
    }
    if (IsDeviceName(card)) {
        return Status::Fail("卡号不能是设备名：" + std::string(card));
    }
    if (encoded.bytes.size() > kLongestCardBytes) {
        // A longer one could get its section while its history file name is too long.
        return Status::Fail("卡号太长了：最多 64 个数字或字母（32 个汉字）");
    }
    if (IsKeptName(card) || IsKeptName(std::string(card) + std::string(kHistoryFileSuffix))) {
        return Status::Fail("卡号不能和程序自己的文件同名：" + std::string(card));
    }
    return Status::Ok();
}

}  // namespace keppora
