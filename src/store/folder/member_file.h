#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/status.h"
#include "store/folder/store_paths.h"
#include "store/lock_patience.h"
#include "store/member.h"

namespace keppora {

inline constexpr std::string_view kNameKey = "姓名";
inline constexpr std::string_view kPhoneKey = "手机";
inline constexpr std::string_view kPointsKey = "积分";
inline constexpr std::string_view kAdminSection = "999999";
inline constexpr std::string_view kPasswordKey = "密码";

// What the cashier is told, before the reason, when the member file cannot be read.
inline constexpr std::string_view kUnreadableMemberFile = "无法读取会员文件：";

// The member file as it was read, once.
class MemberFile {
  public:
    MemberFile() = default;
    explicit MemberFile(FileContent content) : content_(std::move(content)) {}

    bool exists() const { return content_.exists; }
    const std::string& bytes() const { return content_.bytes; }

    // The card's items; all empty for a card the file does not hold.
    Member Find(std::string_view card) const;

    // Whether the administrator section holds a password that is not empty.
    bool HasPassword() const;

    // Whether the typed text is the administrator password: its GBK bytes equal the stored
    // bytes exactly. Text that GBK cannot hold never matches, and with no password stored
    // nothing does: the empty password never signs in.
    bool PasswordMatches(std::string_view typed) const;

  private:
    FileContent content_;
};

// A value as Find gives it back once Save has stored it. The file keeps the value as it was
// given, and the reader takes the blanks at either end and one pair of quotes off it, as the
// Windows profile functions do: " 138 " and "'138'" both come back as "138".
std::string ValueAsFound(std::string_view value);

// Reads the member file. A missing file reads as an empty one; a file that exists but cannot
// be read, or is in another encoding than GBK, fails with the reason.
Result<MemberFile> ReadMemberFile(const StorePaths& paths);

// ReadMemberFile for a store operation: a failure is Failure::Unavailable, its reason
// kUnreadableMemberFile and why.
Result<MemberFile> ReadMembersForStore(const StorePaths& paths);

struct MemberItem {
    std::string_view key;
    std::string_view value;
};

// Changes to the member file. While it lives it holds the member file's lock, so no other
// copy of the program, and no other program that takes the same lock, changes the file
// between the read that a change is decided on and the write.
class MemberFileWriter {
  public:
    // Takes the lock, waiting at most `patience` for another holder, and reads the file. Fails
    // with a reason the cashier can be shown as it is: that another program holds the file, or
    // kUnreadableMemberFile and why.
    static Result<MemberFileWriter> Open(const StorePaths& paths,
                                         std::chrono::milliseconds patience = kLockPatience);

    // The file as read, or as the last Save left it.
    const MemberFile& file() const { return file_; }

    // Sets the items in the card's section in one atomic replacement of the file. Fails,
    // writing nothing, for a card number that cannot be used, for text the file cannot hold,
    // or when the file cannot be replaced.
    Status Save(std::string_view card, std::span<const MemberItem> items);

  private:
    MemberFileWriter(const StorePaths& paths, FileLock lock, MemberFile file)
        : paths_(&paths), lock_(std::move(lock)), file_(std::move(file)) {}

    const StorePaths* paths_;
    FileLock lock_;
    MemberFile file_;
};

}  // namespace keppora
