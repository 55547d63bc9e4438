#include "store/folder/first_password.h"

#include "platform/files.h"
#include "platform/ini_document.h"
#include "platform/text.h"
#include "store/folder/member_file.h"

namespace keppora {
namespace {

constexpr unsigned kOwnerOnly = 0600;

// The member file's reader trims a value and takes one pair of quotes off it, as Windows
// does: a password it would change could never be typed back.
bool ReadsBackExactly(std::string_view password) {
    return IniValueAsRead(password) == password;
}

}  // namespace

Status SetFirstPassword(const StorePaths& paths, std::string_view password) {
    if (password.empty()) {
        return Status::Fail(std::string(kEmptyPasswordMessage));
    }
    if (const GbkEncoding bytes = EncodeGbk(password); !bytes.ok()) {
        return CannotStore(bytes);
    }
    if (!ReadsBackExactly(password)) {
        return Status::Fail("管理密码的开头和结尾不能是空格，也不能用引号括起来");
    }
    Result<MemberFileWriter> writer = MemberFileWriter::Open(paths);
    if (!writer.ok()) {
        return writer.status();
    }
    if (writer->file().HasPassword()) {
        return Status::Fail("会员文件里已经有管理密码了，请重新打开程序登录");
    }
    // The ledger first: a password saved without it could not be set again to retry. A new
    // member file is its owner's alone from the start, since it holds the password.
    if (!writer->file().exists()) {
        if (Status ledger = CreateFileIfMissing(paths.ledgerPath, kOwnerOnly); !ledger.ok()) {
            return Status::Fail("无法创建账目文件：" + ledger.reason());
        }
        if (Status members = CreateFileIfMissing(paths.iniPath, kOwnerOnly); !members.ok()) {
            return Status::Fail("无法创建会员文件：" + members.reason());
        }
    }
    const MemberItem item{kPasswordKey, password};
    if (Status saved = writer->Save(kAdminSection, {&item, 1}); !saved.ok()) {
        return Status::Fail("保存失败：" + saved.reason());
    }
    return Status::Ok();
}

}  // namespace keppora
