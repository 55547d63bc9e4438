#pragma once

// One change to the data folder as one transaction: under the member file's lock, an entry a
// crash interrupted is finished first; then the change is checked against the member file as
// it is now, the day's backup is made, the journal is written, the member file replaced, the
// records appended and the journal removed.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/status.h"
#include "store/folder/daily_backup.h"
#include "store/folder/member_file.h"
#include "store/folder/store_paths.h"
#include "store/store.h"

namespace keppora {

// What a change writes, planned in full before anything is written; texts are UTF-8.
struct PlannedChange {
    struct Record {
        enum class Kind { HistoryLine, LedgerLine, HistoryStart };
        Kind kind;
        std::string text;  // a line without its line break, or a new history's whole text
    };
    std::string card;
    std::vector<std::pair<std::string, std::string>> items;  // key, value
    std::vector<Record> records;
};

// Plans the change on the member file as it is under the lock, or refuses it.
using ChangePlanner = std::function<Result<PlannedChange>(const MemberFile&)>;

struct FolderContext {
    StorePaths paths;
    std::chrono::milliseconds lockPatience = kLockPatience;
    std::function<DateTime()> clock = CurrentTime;  // tells the day of the backup
    DailyBackup backup;
};

[[nodiscard]] Result<Saved> ChangeFolder(FolderContext& folder, const ChangePlanner& plan);

// The member file opened for a change, and the data folder its journal and records are written
// in.
struct OpenedForChange {
    MemberFileWriter writer;
    Folder dataFolder;
};

// Opens the member file and the data folder for a change, after finishing any change that a
// crash interrupted.
[[nodiscard]] Result<OpenedForChange> OpenForChange(const FolderContext& folder);

}  // namespace keppora
