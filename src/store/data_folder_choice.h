#pragma once

#include <optional>
#include <string>

#include "platform/status.h"

namespace keppora {

enum class DataFolderSource {
    Given,          // named on the command line
    ProgramFolder,  // the program's own folder, which holds a member file
    UserFolder,     // the user's own data folder
};

struct DataFolderChoice {
    std::string path;
    DataFolderSource source = DataFolderSource::UserFolder;
};

// Where the program keeps its files: the folder given on the command line; else the
// program's own folder when it holds a member file, so a shop that keeps the program and
// its files in one folder needs nothing more; else the user's own data folder. Decides only;
// nothing is made or checked.
DataFolderChoice PickDataFolder(const std::optional<std::string>& given,
                                const std::string& programFolder, const std::string& userFolder);

// Makes the chosen folder ready: a given one must be an existing folder; the user's folder is
// made when missing, readable by its owner only. Fails with a reason otherwise.
Status PrepareDataFolder(const DataFolderChoice& choice);

}  // namespace keppora
