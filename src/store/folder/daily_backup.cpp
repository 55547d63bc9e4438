#include "store/folder/daily_backup.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/temporary_files.h"
#include "store/data_folder.h"

namespace keppora {
namespace {

constexpr std::string_view kDayShape = "0000-00-00";
constexpr std::string_view kMaking = ".making-";

// Only folders named like a day are the backup's own: nothing else in 备份 is ever removed.
bool IsDayName(const std::string& name) {
    return name.size() == kDayShape.size() &&
           std::equal(name.begin(), name.end(), kDayShape.begin(), [](char c, char shape) {
               return shape == '-' ? c == '-' : (c >= '0' && c <= '9');
           });
}

// Copies the file into the folder under its own name, when it exists, with its permissions: a
// copy of vip.ini is no more widely readable than vip.ini.
Status CopyInto(const std::string& source, std::string_view name, const std::string& folder) {
    const std::optional<unsigned> mode = FileMode(source);
    const Result<FileContent> read = ReadWholeFile(source);
    if (!read.ok()) {
        return read.status();
    }
    if (!read->exists || !mode) {
        return Status::Ok();
    }
    return WriteNewFile(JoinPath(folder, name), read->bytes, *mode);
}

// ".2026-12-13.making-<pid>": today's folder while this process fills it.
std::string MakingName(const std::string& day) {
    return "." + day + std::string(kMaking) + std::to_string(system_files::CurrentProcess());
}

// The process that was filling a half-made day folder, or 0 for any other name.
ProcessId MakingOwner(const std::string& name) {
    const std::size_t mark = name.find(kMaking);
    if (!name.starts_with(".") || mark != 1 + kDayShape.size() ||
        !IsDayName(name.substr(1, kDayShape.size()))) {
        return 0;
    }
    const std::string pid = name.substr(mark + kMaking.size());
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) {
        return 0;
    }
    return static_cast<ProcessId>(std::stol(pid));
}

// Removes the day folders beyond the most recent ones, and the half-made folders of runs that
// were killed while filling them.
void RemoveOldDays(const std::string& backups) {
    const Result<std::vector<std::string>> names = NamesIn(backups);
    if (!names.ok()) {
        return;
    }
    std::vector<std::string> days;
    for (const std::string& name : *names) {
        if (IsDayName(name)) {
            days.push_back(name);
        } else if (const ProcessId owner = MakingOwner(name);
                   owner > 0 && !ProcessStillRuns(owner)) {
            RemoveFolderTree(JoinPath(backups, name));
        }
    }
    std::sort(days.begin(), days.end());
    for (std::size_t i = 0; i + kBackupDaysKept < days.size(); ++i) {
        RemoveFolderTree(JoinPath(backups, days[i]));
    }
}

}  // namespace

Status DailyBackup::BeforeChange(const StorePaths& paths, const DateTime& today) {
    const std::string day = DayText(today);
    if (doneDay_ == day) {
        return Status::Ok();
    }
    const std::string backups = JoinPath(paths.dataFolder, kBackupFolderName);
    const std::string dayFolder = JoinPath(backups, day);
    if (!PathExists(dayFolder)) {
        // The members' names and phones and the administrator password: the folders are their
        // owner's alone.
        const std::string temporary = JoinPath(backups, MakingName(day));
        for (const std::string& folder : {backups, temporary}) {
            if (Status made = MakeOwnFolder(folder); !made.ok()) {
                return made;
            }
        }
        for (const auto& [source, name] : {std::pair{paths.iniPath, kMemberFileName},
                                           std::pair{paths.ledgerPath, kLedgerFileName}}) {
            if (Status copied = CopyInto(source, name, temporary); !copied.ok()) {
                RemoveFolderTree(temporary);
                return copied;
            }
        }
        if (const Status renamed = RenameKeeping(temporary, dayFolder); !renamed.ok()) {
            RemoveFolderTree(temporary);
            if (!IsFolder(dayFolder)) {  // not made meanwhile by another copy
                return Status::Fail("无法建立备份文件夹 " + dayFolder + "：" + renamed.reason());
            }
        }
    }
    doneDay_ = day;
    RemoveOldDays(backups);
    return Status::Ok();
}

}  // namespace keppora
