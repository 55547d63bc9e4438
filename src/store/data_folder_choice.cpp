/*
 * Chooses the data folder and makes it ready. PickDataFolder only decides, from the command line,
 * the program's folder or the user's folder; PrepareDataFolder runs after it and creates a folder
 * only when it is the user's.
 */
#include "store/data_folder_choice.h"

#include "platform/folders.h"
#include "store/data_folder.h"

namespace keppora {

DataFolderChoice PickDataFolder(const std::optional<std::string>& given,
                                const std::string& programFolder, const std::string& userFolder) {
    if (given) {
        std::error_code ignored;
        // The error_code form does not throw. On failure the path is empty and the given text is
        // kept as typed; otherwise lexically_normal drops "." and "..".
        const std::filesystem::path absolute = std::filesystem::absolute(FsPath(*given), ignored);
        return {absolute.empty() ? *given : Utf8Path(absolute.lexically_normal()),
                DataFolderSource::Given};
    }
    if (PathExists(Utf8Path(FsPath(programFolder) / FsPath(kMemberFileName)))) {
        return {programFolder, DataFolderSource::ProgramFolder};
    }
    return {userFolder, DataFolderSource::UserFolder};
}

Status PrepareDataFolder(const DataFolderChoice& choice) {
    if (IsFolder(choice.path)) {
        return Status::Ok();
    }
    // A given folder or the program's folder is never created.
    if (choice.source != DataFolderSource::UserFolder) {
        return Status::Fail("数据文件夹不存在，或者不是文件夹：" + choice.path);
    }
    constexpr std::string_view kFailing = "无法创建数据文件夹 ";
    if (Status parents = MakeParentFolders(choice.path, kFailing); !parents.ok()) {
        return parents;
    }
    // Member names and phones are personal: the folder is its owner's alone.
    if (Status made = MakeOwnFolder(choice.path, kFailing); !made.ok()) {
        return made;
    }
    // Checked again, in case something other than a folder now sits at the path.
    if (!IsFolder(choice.path)) {
        return Status::Fail("数据文件夹不是文件夹：" + choice.path);
    }
    return Status::Ok();
}

}  // namespace keppora
