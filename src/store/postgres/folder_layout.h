#pragma once

// The GBK files of a data folder as the program writes them, made from the database's rows;
// the import compares a folder with them, the export writes them.

#include <string>
#include <string_view>

namespace keppora::pg {

// The administrator's section as a new member file starts with it; the password in GBK.
std::string PasswordSectionBytes(std::string_view passwordGbk);

// One member's section: the card, 姓名, 手机 and 积分, each line ending in CR LF; GBK in and out.
void AppendMemberSection(std::string& bytes, std::string_view card, std::string_view name,
                         std::string_view phone, std::string_view points);

}  // namespace keppora::pg
