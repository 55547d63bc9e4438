/*
 * Wraps the member INI file's bytes. MemberFile answers lookups and password checks on a snapshot
 * read once. MemberFileWriter takes the file's lock, reads the file, and saves a change by
 * rewriting the whole file and then replacing its snapshot with the bytes written. Later Finds on
 * the writer's file therefore see saved values without reading the disk again.
 */
#include "store/folder/member_file.h"

#include <array>
#include <chrono>
#include <vector>

#include "platform/ini_document.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "store/card_number.h"

namespace keppora {
namespace {

std::string StoredPasswordBytes(std::string_view content) {
    // The key is encoded to GBK because the file is matched as raw bytes; a missing key reads as
    // empty, the same as an empty password.
    return FindIniValue(content, kAdminSection, EncodeGbk(kPasswordKey).bytes)
        .value_or(std::string());
}

}  // namespace

Member MemberFile::Find(std::string_view card) const {
    static constexpr std::array<std::string_view, 3> kKeys = {kNameKey, kPhoneKey, kPointsKey};
    // Indices 0 to 2 follow the order of kKeys: name, phone, points.
    std::vector<std::string> values = ReadIniValues(content_.bytes, card, kKeys);
    return {std::move(values[0]), std::move(values[1]), std::move(values[2])};
}

bool MemberFile::HasPassword() const {
    return !StoredPasswordBytes(content_.bytes).empty();
}

bool MemberFile::PasswordMatches(std::string_view typed) const {
    const GbkEncoding typedBytes = EncodeGbk(typed);
    const std::string stored = StoredPasswordBytes(content_.bytes);
    // A failed encoding is never compared, so text that GBK cannot hold never matches.
    return typedBytes.ok() && !stored.empty() && stored == typedBytes.bytes;
}

// Blanks and quotes are ASCII: in UTF-8 as in GBK no other character holds their bytes, so the
// text is trimmed as its GBK bytes would be.
std::string ValueAsFound(std::string_view value) {
    return std::string(IniValueAsRead(value));
}

Result<MemberFile> ReadMemberFile(const StorePaths& paths) {
    Result<FileContent> read = ReadIniFile(paths.iniPath);
    if (!read.ok()) {
        return read.status();
    }
    return MemberFile(std::move(read).value());
}

Result<MemberFile> ReadMembersForStore(const StorePaths& paths) {
    Result<MemberFile> members = ReadMemberFile(paths);
    if (!members.ok()) {
        return Status::Fail(Failure::Unavailable,
                            std::string(kUnreadableMemberFile) + members.reason());
    }
    return members;
}

Result<MemberFileWriter> MemberFileWriter::Open(const StorePaths& paths,
                                                std::chrono::milliseconds patience) {
    Result<FileLock> lock = LockFile(paths.memberFileLockPath, patience);
    if (!lock.ok()) {
        return Status::Fail(Failure::Unavailable, "会员文件现在不能修改：" + lock.reason());
    }
    Result<MemberFile> file = ReadMembersForStore(paths);
    if (!file.ok()) {
        return file.status();
    }
    return MemberFileWriter(paths, std::move(lock).value(), std::move(file).value());
}

Status MemberFileWriter::Save(std::string_view card, std::span<const MemberItem> items) {
    if (Status checked = CheckCardNumber(card); !checked.ok()) {
        return checked;
    }
    std::vector<IniItem> iniItems;
    iniItems.reserve(items.size());
    for (const MemberItem& item : items) {
        iniItems.push_back({card, item.key, item.value});
    }
    Result<std::string> saved = WriteIniItems(paths_->iniPath, file_.bytes(), iniItems);
    if (!saved.ok()) {
        return saved.status();
    }
    // Rebuilding the snapshot from the written bytes keeps file() and the next Save working on
    // what is now on disk, so two Saves in a row both keep their changes.
    file_ = MemberFile(FileContent{true, std::move(saved).value()});
    return Status::Ok();
}

}  // namespace keppora
