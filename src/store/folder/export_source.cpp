/*
 * Refuses an export aimed into the data folder, then reads the member file or the ledger and
 * passes it, with the path and the replace flag, to ExportMembers or ExportLedger.
 */
#include "store/folder/export_source.h"

#include <filesystem>
#include <utility>

#include "platform/folders.h"

#include "store/export_file.h"
#include "store/folder/ledger_lines.h"
#include "store/folder/member_list.h"

namespace keppora {
namespace {

Status CheckExportTarget(const StorePaths& paths, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // weakly_canonical resolves the parts that exist, links included, so "./vip.ini" or a link
    // into the folder has the data folder itself as its parent path.
    const fs::path target = fs::weakly_canonical(fs::absolute(FsPath(path), error), error);
    const fs::path dataFolder = fs::weakly_canonical(FsPath(paths.dataFolder), error);
    if (!error && target.parent_path() == dataFolder) {
        return Status::Fail("导出的文件不能放在数据文件夹里：" + paths.dataFolder);
    }
    return Status::Ok();
}

}  // namespace

Result<Exported> ExportFile(const StorePaths& paths, ExportKind kind, const std::string& path,
                            bool replace) {
    if (Status allowed = CheckExportTarget(paths, path); !allowed.ok()) {
        return allowed;
    }
    if (kind == ExportKind::Members) {
        Result<MemberFile> members = ReadMemberFile(paths);
        if (!members.ok()) {
            return members.status();
        }
        return ExportMembers(MemberTableOf(std::move(*members)), path, replace);
    }
    Result<FileContent> ledger = ReadLedger(paths);
    if (!ledger.ok()) {
        return ledger.status();
    }
    return ExportLedger(LedgerFileRows(std::move(*ledger)), path, replace);
}

}  // namespace keppora
