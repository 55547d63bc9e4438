#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "store/folder/member_list.h"
#include "store/folder/store_paths.h"
#include "store/member_finder.h"

namespace keppora {

// Finding a member without the card: the member file is read once, when the search opens, and
// each keystroke filters its members in memory. The names and phones stay GBK bytes, views into
// the file, and only the rows shown are decoded.
class MemberSearch final : public MemberFinder {
  public:
    // Reads the member file and lists its members as ListMembers does. Fails, with the reason,
    // when the file exists but cannot be read.
    [[nodiscard]] static Result<MemberSearch> Open(const StorePaths& paths);

    explicit MemberSearch(MemberFile file);

    // The members whose name, phone or card number contains the typed text, blanks around it
    // left off; every member for no text. Matched character by character on the GBK bytes, so
    // a character's second byte never matches a letter and a character never matches across
    // two; ASCII letters regardless of case. Letters alone also find names by pinyin, as
    // PinyinPattern matches them. Each member is listed once, however it matched. Text GBK
    // cannot hold matches nobody.
    MemberMatches Find(std::string_view typed, std::size_t limit) const override;

  private:
    std::unique_ptr<const MemberFile> file_;  // where it is, as members_ views into it
    std::vector<MemberEntry> members_;
};

}  // namespace keppora
