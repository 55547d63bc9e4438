#include "store/folder/export_source.h"

#include <filesystem>

#include "store/folder/ledger_lines.h"

namespace keppora {
namespace {

Status CheckExportTarget(const StorePaths& paths, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = fs::weakly_canonical(fs::absolute(path, error), error);
    const fs::path dataFolder = fs::weakly_canonical(paths.dataFolder, error);
    if (!error && target.parent_path() == dataFolder) {
        return Status::Fail("导出的文件不能放在数据文件夹里：" + paths.dataFolder);
    }
    return Status::Ok();
}

}  // namespace

Result<ExportSource> ReadExportSource(const StorePaths& paths, ExportKind kind,
                                      const std::string& target) {
    if (Status allowed = CheckExportTarget(paths, target); !allowed.ok()) {
        return allowed;
    }
    ExportSource source;
    source.kind = kind;
    if (kind == ExportKind::Members) {
        Result<MemberFile> members = ReadMemberFile(paths);
        if (!members.ok()) {
            return members.status();
        }
        source.members = std::move(*members);
    } else {
        Result<FileContent> ledger = ReadLedger(paths);
        if (!ledger.ok()) {
            return ledger.status();
        }
        source.ledger = std::move(*ledger);
    }
    return source;
}

bool ExportReplacesFile(const std::string& path, bool replace) {
    std::error_code ignored;
    return replace && std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace keppora
