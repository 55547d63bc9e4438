#pragma once

// The administrator password's longest length, the same for every store. The database keeps a
// bcrypt hash, and bcrypt reads only the first 72 bytes: a longer password would sign in with
// anything that begins with those bytes. A folder's password is held to it too, so that the
// folder can always be brought into a database.

#include <cstddef>
#include <string_view>

namespace keppora {

inline constexpr std::size_t kMaxPasswordBytes = 72;  // in UTF-8, as the database holds it

inline constexpr std::string_view kPasswordTooLongMessage =
    "管理密码太长：最多 72 个字节（一个汉字算 3 个，一个字母或数字算 1 个），请换一个短一些的";

inline bool PasswordTooLong(std::string_view password) {
    return password.size() > kMaxPasswordBytes;
}

}  // namespace keppora
