#pragma once

#include <string>
#include <string_view>

namespace keppora {

// Where the store's files live. The member file's path is formed once, at start-up.
struct StorePaths {
    std::string runDirectory;
    std::string iniPath;  // runDirectory + "/vip.ini"
};

StorePaths MakeStorePaths(const std::string& runDirectory);

// A card's history file: the run directory, "/", the card number and ".txt". The card must
// have passed CheckCardNumber.
std::string HistoryPath(const StorePaths& paths, std::string_view card);

// The ledger of point additions, 账目明细.txt.
std::string LedgerPath(const StorePaths& paths);

}  // namespace keppora
