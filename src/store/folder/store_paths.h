#pragma once

#include <string>
#include <string_view>

namespace keppora {

// Where the store's files live. The paths are formed once, at start-up.
struct StorePaths {
    std::string dataFolder;
    std::string iniPath;     // the member file, vip.ini
    std::string ledgerPath;  // the ledger of point additions, 账目明细.txt
    std::string memberFileLockPath;
    std::string journalPath;  // the change under way, .keppora.journal
};

StorePaths MakeStorePaths(const std::string& dataFolder);

// The name of a card's history file: the card number and ".txt". The card must have passed
// CheckCardNumber.
std::string HistoryFileName(std::string_view card);

// A card's history file: the data folder, "/" and HistoryFileName.
std::string HistoryPath(const StorePaths& paths, std::string_view card);

}  // namespace keppora
