#include "store/folder/store_paths.h"

#include "platform/files.h"
#include "store/data_folder.h"

namespace keppora {
namespace {

// With the system's own separator, as the paths in messages read on it.
std::string InFolder(const std::string& folder, std::string_view name) {
    return JoinPath(folder, name);
}

}  // namespace

StorePaths MakeStorePaths(const std::string& dataFolder) {
    return {dataFolder, InFolder(dataFolder, kMemberFileName),
            InFolder(dataFolder, kLedgerFileName), InFolder(dataFolder, kMemberFileLockName),
            InFolder(dataFolder, kJournalFileName)};
}

std::string HistoryFileName(std::string_view card) {
    std::string name(card);
    name += kHistoryFileSuffix;
    return name;
}

std::string HistoryPath(const StorePaths& paths, std::string_view card) {
    return InFolder(paths.dataFolder, HistoryFileName(card));
}

}  // namespace keppora
