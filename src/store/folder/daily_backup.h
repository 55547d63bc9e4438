#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/status.h"
#include "store/folder/store_paths.h"

namespace keppora {

inline constexpr int kBackupDaysKept = 30;

// The member file and the ledger as they were before the first change of each day, in
// 备份/YYYY-MM-DD/ in the data folder: one bad day (a failing disk, a mistaken copy over
// vip.ini) then costs at most that day's sales.
class DailyBackup {
  public:
    // Copies vip.ini and 账目明细.txt (those that exist) into today's folder, unless today's
    // copy is there already, and then removes the oldest day folders beyond the 30 most
    // recent. A day's folder appears whole or not at all: its files are written into a
    // temporary folder that is renamed into place. Fails with a reason, and is tried again at
    // the next change.
    Status BeforeChange(const StorePaths& paths, const DateTime& today);

  private:
    std::string doneDay_;  // the day whose copy this run has made or found
};

}  // namespace keppora
