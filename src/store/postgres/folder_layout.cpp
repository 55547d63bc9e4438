/*
 * Builds member-file bytes in the layout the program writes: a bracketed section header, then
 * key=value items, each line ending in CR LF. PasswordSectionBytes opens a new file with the
 * administrator's section, and AppendMemberSection adds one member after it. The import compares a
 * folder's vip.ini with these bytes, so both sides must be built here in the same way.
 */
#include "store/postgres/folder_layout.h"

#include "platform/text.h"
#include "store/folder/member_file.h"

namespace keppora::pg {
namespace {

// Name, phone and points map to their own GBK bytes, and every other key gets the password key's
// bytes. Each encoding is made once, on the first call.
const std::string& GbkOf(std::string_view utf8) {
    static const std::string name = EncodeGbk(kNameKey).bytes;
    static const std::string phone = EncodeGbk(kPhoneKey).bytes;
    static const std::string points = EncodeGbk(kPointsKey).bytes;
    static const std::string password = EncodeGbk(kPasswordKey).bytes;
    return utf8 == kNameKey     ? name
           : utf8 == kPhoneKey  ? phone
           : utf8 == kPointsKey ? points
                                : password;
}

void AppendItem(std::string& bytes, std::string_view key, std::string_view value) {
    bytes += GbkOf(key);
    bytes += '=';
    // The value goes in as the caller's bytes, with no re-encoding, so callers pass GBK.
    bytes += value;
    bytes += "\r\n";
}

}  // namespace

std::string PasswordSectionBytes(std::string_view passwordGbk) {
    std::string bytes;
    bytes += '[';
    bytes += kAdminSection;
    bytes += "]\r\n";
    AppendItem(bytes, kPasswordKey, passwordGbk);
    return bytes;
}

void AppendMemberSection(std::string& bytes, std::string_view card, std::string_view name,
                         std::string_view phone, std::string_view points) {
    bytes += '[';
    bytes += card;
    bytes += "]\r\n";
    AppendItem(bytes, kNameKey, name);
    AppendItem(bytes, kPhoneKey, phone);
    AppendItem(bytes, kPointsKey, points);
}

}  // namespace keppora::pg
