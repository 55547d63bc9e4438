#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/store_paths.h"

namespace keppora {

inline constexpr std::string_view kNameKey = "姓名";
inline constexpr std::string_view kPhoneKey = "手机";
inline constexpr std::string_view kPointsKey = "积分";
inline constexpr std::string_view kAdminSection = "999999";
inline constexpr std::string_view kPasswordKey = "密码";

struct MemberItem {
    std::string text;              // empty when the file, section or item is missing
    Status status = Status::Ok();  // fails only for a card number that cannot be used
};

MemberItem ReadMemberItem(const StorePaths& paths, std::string_view card, std::string_view key);
Status WriteMemberItem(const StorePaths& paths, std::string_view card, std::string_view key,
                       std::string_view value);

// Whether the typed text is the administrator password, read anew from the member file. The
// stored bytes are compared exactly with the typed text's GBK bytes; text that GBK cannot
// hold never matches. No member file, section or item means the empty password.
bool PasswordMatches(const StorePaths& paths, std::string_view typed);

}  // namespace keppora
