#include "store/folder/store_paths.h"

#include "store/data_folder.h"

namespace keppora {
namespace {

std::string InFolder(const std::string& folder, std::string_view name) {
    std::string path = folder;
    path += '/';
    path += name;
    return path;
}

}  // namespace

StorePaths MakeStorePaths(const std::string& dataFolder) {
    return {dataFolder, InFolder(dataFolder, kMemberFileName),
            InFolder(dataFolder, kLedgerFileName), InFolder(dataFolder, kMemberFileLockName),
            InFolder(dataFolder, kJournalFileName)};
}

std::string InDataFolder(const StorePaths& paths, std::string_view name) {
    return InFolder(paths.dataFolder, name);
}

std::string HistoryPath(const StorePaths& paths, std::string_view card) {
    std::string path = InFolder(paths.dataFolder, card);
    path += kHistoryFileSuffix;
    return path;
}

}  // namespace keppora
