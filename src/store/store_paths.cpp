/*
 * Builds the store's file paths by joining strings onto the run directory: the member file
 * vip.ini, one history file per card, and the ledger file.
 */
#include "store/store_paths.h"

namespace keppora {

StorePaths MakeStorePaths(const std::string& runDirectory) {
    return {runDirectory, runDirectory + "/vip.ini"};
}

std::string HistoryPath(const StorePaths& paths, std::string_view card) {
    std::string path = paths.runDirectory;
    path += '/';
    path += card;
    path += ".txt";
    return path;
}

std::string LedgerPath(const StorePaths& paths) {
    return paths.runDirectory + "/账目明细.txt";
}

}  // namespace keppora
