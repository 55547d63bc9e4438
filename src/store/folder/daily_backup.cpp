#include "store/folder/daily_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "platform/system_error.h"
#include "platform/temporary_files.h"
#include "store/data_folder.h"

namespace keppora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDayShape = "0000-00-00";
constexpr std::string_view kMaking = ".making-";

// Only folders named like a day are the backup's own: nothing else in 备份 is ever removed.
bool IsDayName(const std::string& name) {
    return name.size() == kDayShape.size() &&
           std::equal(name.begin(), name.end(), kDayShape.begin(), [](char c, char shape) {
               return shape == '-' ? c == '-' : (c >= '0' && c <= '9');
           });
}

Status BackupFailure(const std::string& what, const std::error_code& error) {
    return Status::Fail(what + "：" + SystemErrorText(error));
}

// Copies the file into the folder under its own name, when it exists.
// Copies the file into the folder under its own name, when it exists, with its permissions: a
// copy of vip.ini is no more widely readable than vip.ini.
Status CopyInto(const std::string& source, std::string_view name, const fs::path& folder) {
    struct stat info {};
    const bool exists = stat(source.c_str(), &info) == 0;
    const Result<FileContent> read = ReadWholeFile(source);
    if (!read.ok()) {
        return read.status();
    }
    if (!read->exists || !exists) {
        return Status::Ok();
    }
    return WriteNewFile((folder / fs::path(std::string(name))).string(), read->bytes,
                        info.st_mode & 07777);
}

// Makes the folder, for its owner alone, unless it is there: the copies hold the members'
// names and phones and the administrator password.
Status MakeOwnFolder(const fs::path& folder) {
    if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        return Status::Ok();
    }
    return Status::Fail("无法创建文件夹 " + folder.string() + "：" + SystemErrorText(errno));
}

// ".2026-12-13.making-<pid>": today's folder while this process fills it.
std::string MakingName(const std::string& day) {
    return "." + day + std::string(kMaking) + std::to_string(getpid());
}

// The process that was filling a half-made day folder, or 0 for any other name.
pid_t MakingOwner(const std::string& name) {
    const std::size_t mark = name.find(kMaking);
    if (!name.starts_with(".") || mark != 1 + kDayShape.size() ||
        !IsDayName(name.substr(1, kDayShape.size()))) {
        return 0;
    }
    const std::string pid = name.substr(mark + kMaking.size());
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(pid));
}

// Removes the day folders beyond the most recent ones, and the half-made folders of runs that
// were killed while filling them.
void RemoveOldDays(const fs::path& backups) {
    std::vector<std::string> days;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(backups, error)) {
        const std::string name = entry.path().filename().string();
        if (IsDayName(name)) {
            days.push_back(name);
        } else if (const pid_t owner = MakingOwner(name); owner > 0 && !ProcessStillRuns(owner)) {
            fs::remove_all(entry.path(), error);
        }
    }
    std::sort(days.begin(), days.end());
    for (std::size_t i = 0; i + kBackupDaysKept < days.size(); ++i) {
        fs::remove_all(backups / days[i], error);
    }
}

}  // namespace

Status DailyBackup::BeforeChange(const StorePaths& paths, const DateTime& today) {
    const std::string day = DayText(today);
    if (doneDay_ == day) {
        return Status::Ok();
    }
    const fs::path backups = fs::path(paths.dataFolder) / fs::path(std::string(kBackupFolderName));
    const fs::path dayFolder = backups / day;
    std::error_code error;
    if (!fs::exists(dayFolder, error)) {
        const fs::path temporary = backups / MakingName(day);
        for (const fs::path& folder : {backups, temporary}) {
            if (Status made = MakeOwnFolder(folder); !made.ok()) {
                return made;
            }
        }
        for (const auto& [source, name] : {std::pair{paths.iniPath, kMemberFileName},
                                           std::pair{paths.ledgerPath, kLedgerFileName}}) {
            if (Status copied = CopyInto(source, name, temporary); !copied.ok()) {
                fs::remove_all(temporary, error);
                return copied;
            }
        }
        fs::rename(temporary, dayFolder, error);
        if (error) {
            const Status failed = BackupFailure("无法建立备份文件夹 " + dayFolder.string(), error);
            std::error_code ignored;
            fs::remove_all(temporary, ignored);
            if (!fs::is_directory(dayFolder, ignored)) {  // not made meanwhile by another copy
                return failed;
            }
        }
    }
    doneDay_ = day;
    RemoveOldDays(backups);
    return Status::Ok();
}

}  // namespace keppora
