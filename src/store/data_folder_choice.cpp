#include "store/data_folder_choice.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/system_error.h"
#include "store/data_folder.h"

namespace keppora {

namespace fs = std::filesystem;

DataFolderChoice PickDataFolder(const std::optional<std::string>& given,
                                const std::string& programFolder, const std::string& userFolder) {
    if (given) {
        std::error_code ignored;
        const fs::path absolute = fs::absolute(*given, ignored);
        return {absolute.empty() ? *given : absolute.lexically_normal().string(),
                DataFolderSource::Given};
    }
    std::error_code ignored;
    if (fs::exists(fs::path(programFolder) / kMemberFileName, ignored)) {
        return {programFolder, DataFolderSource::ProgramFolder};
    }
    return {userFolder, DataFolderSource::UserFolder};
}

Status PrepareDataFolder(const DataFolderChoice& choice) {
    std::error_code error;
    if (fs::is_directory(choice.path, error)) {
        return Status::Ok();
    }
    if (choice.source != DataFolderSource::UserFolder) {
        return Status::Fail("数据文件夹不存在，或者不是文件夹：" + choice.path);
    }
    const fs::path folder(choice.path);
    fs::create_directories(folder.parent_path(), error);
    if (error) {
        return Status::Fail("无法创建数据文件夹 " + choice.path + "：" + SystemErrorText(error));
    }
    // Member names and phones are personal: the folder is its owner's alone.
    if (mkdir(choice.path.c_str(), 0700) != 0 && errno != EEXIST) {
        return Status::Fail("无法创建数据文件夹 " + choice.path + "：" + SystemErrorText(errno));
    }
    if (!fs::is_directory(choice.path, error)) {
        return Status::Fail("数据文件夹不是文件夹：" + choice.path);
    }
    return Status::Ok();
}

}  // namespace keppora
