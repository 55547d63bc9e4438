/*
 * Reads and writes single member items in the ini member file, where each card number names a
 * section, once CheckCardNumber accepts the card. Also checks a typed administrator password
 * against the stored bytes.
 */
#include "store/member_file.h"

#include "platform/ini_file.h"
#include "platform/text.h"
#include "store/card_number.h"

namespace keppora {

MemberItem ReadMemberItem(const StorePaths& paths, std::string_view card, std::string_view key) {
    if (Status checked = CheckCardNumber(card); !checked.ok()) {
        return {"", checked};
    }
    return {ReadIniItem(paths.iniPath, card, key)};
}

Status WriteMemberItem(const StorePaths& paths, std::string_view card, std::string_view key,
                       std::string_view value) {
    if (Status checked = CheckCardNumber(card); !checked.ok()) {
        return checked;
    }
    return WriteIniItem(paths.iniPath, card, key, value);
}

bool PasswordMatches(const StorePaths& paths, std::string_view typed) {
    const GbkEncoding typedBytes = EncodeGbk(typed);
    // When EncodeGbk fails, the check stops there and the member file is never read.
    return typedBytes.ok() &&
           ReadIniItemBytes(paths.iniPath, kAdminSection, kPasswordKey) == typedBytes.bytes;
}

}  // namespace keppora
