/*
 * Crash-tests the folder store by killing each change in turn after each of its file steps. For
 * each step number it resets the shop folder and reruns this program as a child, which makes the
 * change with file calls that kill the process after that many writes, half writes or renames.
 * Step numbers rise until the change completes without being reached. After each kill, leftovers
 * are removed and a fresh store recovers. The member file, the card's history, the ledger and any
 * journal are then compared with snapshots taken around an unkilled run. A kill counts as broken
 * unless recovery leaves exactly the state before or after the change.
 */
#include "kill_each_step.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/temporary_files.h"
#include "platform/text.h"
#include "store/data_folder.h"
#include "store/folder/folder_store.h"

namespace keppora {
namespace {

namespace fs = std::filesystem;

// One fixed clock for every store, so stamps written in killed and unkilled runs are the same
// bytes and snapshots can compare equal.
constexpr DateTime kNow{2026, 12, 13, 9, 30, 0};

std::string Gbk(std::string_view text) {
    return EncodeGbk(text).bytes;
}

// The shop each change starts from. Its values stand in blanks and quotes, as a phone pasted
// with a trailing blank or a file edited by hand leaves them.
bool WriteShop(const std::string& folder) {
    // Errors from removing and creating the folder are not checked; only the file writes below
    // report failure.
    std::error_code error;
    fs::remove_all(FsPath(folder), error);
    fs::create_directory(FsPath(folder), error);
    const std::pair<std::string, std::string> files[] = {
        {"vip.ini", Gbk("[999999]\r\n密码=pw\r\n"
                        "[8880001]\r\n姓名=\" 王五 \"\r\n手机= 13700137000 \r\n积分=\" 100\"\r\n"
                        "[8880004]\r\n姓名='赵六'\r\n积分= 100 \r\n")},
        {"8880001.txt", Gbk("老顾客+100积分 \r\n")},
        {"8880004.txt", Gbk("+100积分 \r\n+50积分  当前时间：2026年12月13日9时0分0秒\r\n")},
        {"8880005.txt", Gbk("旧卡\r\n+20积分 \r\n")},  // years of entries, and no section
        {std::string(kLedgerFileName), Gbk("50  当前时间：2026年12月13日9时0分0秒\r\n")},
    };
    for (const auto& [name, bytes] : files) {
        std::ofstream out(FsPath(folder + "/" + name), std::ios::binary);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush()) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
            return false;
        }
    }
    return true;
}

// One change to kill. The parent uses `what` in its messages, and `card` picks which history file
// the snapshots read.
struct Change {
    const char* what;
    std::string card;
    // Runs in the child under the killing file calls; before, when set, runs first with the
    // system's calls in both the reference run and the child.
    std::function<Result<Saved>(Store&)> make;
    // What the store must have done first, and is not killed in: the entry a take-back names.
    std::function<Result<Saved>(Store&)> before = nullptr;
};

std::vector<Change> Changes() {
    // Builds an addition of 50 points for a card, with key as the entry's last field; the
    // take-back names its entry by the same string, added.
    const auto addition = [](std::string card, std::string seen, std::string key) {
        return [=](Store& store) {
            return store.AddPoints({EntryKind::Addition, card, seen, " 50", {}, kNow, key});
        };
    };
    return {
        {"enrolment, blanks", "8880002",
         [](Store& store) {
             return store.Enrol({"8880002", " 张三 ", "13800138000 ", " 100", "  老顾客 ", "k"});
         }},
        {"enrolment, quotes", "8880003",
         [](Store& store) {
             return store.Enrol(
                 {"8880003", "\"李四\"", "'13900139000'", "50\t", "\" 常客 \"", "k"});
         }},
        {"enrolment on an old history", "8880005",
         [](Store& store) {
             return store.Enrol({"8880005", "\t孙七", "\"13600136000 \"", " 20 ", " 旧卡 ", "k"});
         }},
        {"addition", "8880001", addition("8880001", " 100", "k")},
        {"redemption", "8880001",
         [](Store& store) {
             return store.RedeemPoints(
                 {EntryKind::Redemption, "8880001", " 100", "30", "\" 口红 \"", kNow, "k"});
         }},
        {"take-back", "8880004",
         [](Store& store) {
             // Takes back the entry that its before step added under the key added.
             return store.TakeBack({"8880004", "added", "150", kNow, "k"});
         },
         addition("8880004", "100", "added")},
    };
}

// The files a change touches, and what recovery must leave none of.
struct Files {
    std::string members, history, ledger;
    // Set when either the journal or the damaged journal file is present, so a recovery that
    // leaves one behind never equals a clean snapshot.
    bool journal = false;
    bool operator==(const Files&) const = default;
};

// A file that cannot be read gives a marker text, so two snapshots that both lack a file still
// compare equal.
std::string Read(const std::string& path) {
    const Result<FileContent> read = ReadWholeFile(path);
    return read.ok() ? read->bytes : "(unreadable)";
}

Files Snapshot(const std::string& folder, const std::string& card) {
    return {Read(folder + "/vip.ini"), Read(folder + "/" + card + ".txt"),
            Read(folder + "/" + std::string(kLedgerFileName)),
            PathExists(folder + "/" + std::string(kJournalFileName)) ||
                PathExists(folder + "/" + std::string(kDamagedJournalName))};
}

FolderStore StoreOn(const std::string& folder) {
    // Every store uses the same lock patience and a clock that always returns kNow.
    return FolderStore(folder, {kLockPatience, [] { return kNow; }});
}

// The system's calls, but the process kills itself outright right after the n-th step: half of
// a write (then a step of its own), a whole write, a rename.
FileCalls KilledAtStep(int step) {
    // Each write of more than one byte is made as two system writes, each one a step, so a kill
    // can fall between the halves; single-byte writes and both kinds of rename are one step each.
    const FileCalls system = SystemFileCalls();
    FileCalls calls = system;
    // The step counter is shared through the shared_ptr by every copy of the lambdas made when
    // FileCalls is copied.
    auto steps = std::make_shared<int>(0);
    const auto stepDone = [steps, step] {
        if (++*steps == step) {
            KillThisProcess();
        }
    };
    calls.write = [system, stepDone](FileHandle file, const void* bytes, std::size_t count) {
        if (count > 1) {
            const std::int64_t half = system.write(file, bytes, count / 2);
            stepDone();
            // A failed or empty first half is returned as is, without writing the rest.
            if (half <= 0) {
                return half;
            }
            const std::int64_t rest = system.write(file, static_cast<const char*>(bytes) + half,
                                                   count - static_cast<std::size_t>(half));
            stepDone();
            // A failing second half returns its own error; otherwise the result is the sum of both
            // halves.
            return rest < 0 ? rest : half + rest;
        }
        const std::int64_t written = system.write(file, bytes, count);
        stepDone();
        return written;
    };
    // Counts the step only after the call returns, so a kill at that step lands after the rename
    // has taken effect.
    const auto stepAfter = [stepDone](const auto& call) {
        return [call, stepDone](auto&&... arguments) {
            const int result = call(arguments...);
            stepDone();
            return result;
        };
    };
    calls.rename = stepAfter(system.rename);
    calls.renameKeeping = stepAfter(system.renameKeeping);
    return calls;
}

// A change is whole only when it succeeded and its records were saved as well.
bool Whole(const Result<Saved>& saved) {
    return saved.ok() && saved->records.ok();
}

enum class Ending { Killed, EndedByItself, Failed };

// The change, in a run of this program of its own (keppora_sale_loop kill-at), killed after its
// n-th step.
Ending MakeKilledAt(const std::string& folder, std::size_t change, int step) {
    // The child exits with kKilledExitCode when killed and with 0 when the change finished before
    // reaching the step; any other code is a failure.
    const int code =
        RunThisProgramAgain({"kill-at", folder, std::to_string(change), std::to_string(step)});
    if (code == kKilledExitCode) {
        return Ending::Killed;
    }
    return code == 0 ? Ending::EndedByItself : Ending::Failed;
}

// Kills the change after each of its steps; tells how many kills left something broken.
int KillEachStepOf(const std::string& folder, std::size_t index) {
    const Change change = Changes()[index];
    if (!WriteShop(folder)) {
        return 1;
    }
    // The reference run makes the change without kills, to learn the states before and after it.
    FolderStore reference = StoreOn(folder);
    if (change.before && !Whole(change.before(reference))) {
        std::printf("%s: what comes before it fails\n", change.what);
        return 1;
    }
    const Files before = Snapshot(folder, change.card);
    if (const Result<Saved> made = change.make(reference); !Whole(made)) {
        std::printf("%s: fails without a kill: %s\n", change.what,
                    (made.ok() ? made->records : made.status()).reason().c_str());
        return 1;
    }
    const Files after = Snapshot(folder, change.card);

    int kills = 0, made = 0, notMade = 0, broken = 0;
    // Has no bound of its own: it ends when a child completes unkilled or fails, so every step the
    // change takes is tried once.
    for (int step = 1;; ++step) {
        if (!WriteShop(folder)) {
            return 1;
        }
        const Ending ending = MakeKilledAt(folder, index, step);
        if (ending == Ending::EndedByItself) {
            break;
        }
        if (ending == Ending::Failed) {
            std::printf("%s: the change failed before step %d\n", change.what, step);
            // A child that fails without being killed ends this change's trials and adds one to
            // the broken count.
            return broken + 1;
        }
        ++kills;
        // The next start: a killed copy's temporaries go, then its change is finished or dropped.
        RemoveLeftoverTemporaries(folder);
        FolderStore next = StoreOn(folder);
        const Status recovered = next.Recover();
        const Files left = Snapshot(folder, change.card);
        // Wholly made means exactly the unkilled after state; wholly not made means the state
        // after the before step but before the change.
        if (recovered.ok() && left == after) {
            ++made;
        } else if (recovered.ok() && left == before) {
            ++notMade;
        } else {
            ++broken;
            // When recovery succeeded, the message tells whether the member file alone holds the
            // change or the files are half changed; otherwise it gives recovery's reason.
            std::printf("%s: killed after step %d: %s\n", change.what, step,
                        recovered.ok()
                            ? (left.members == after.members ? "the member file holds the change, "
                                                               "its records do not"
                                                             : "the files are half changed")
                            : recovered.reason().c_str());
        }
    }
    std::printf("%s: %d kills: %d wholly made, %d wholly not made, %d broken\n", change.what, kills,
                made, notMade, broken);
    return broken;
}

}  // namespace

// The child's side: on a folder the parent has just reset, it redoes the before step with the
// system's calls, then kills itself at the chosen step for the rest of this scope. It returns 2
// for an unknown index, 1 on failure and 0 when the change completed.
int MakeChangeKilledAt(const std::string& folder, std::size_t index, int step) {
    const std::vector<Change> changes = Changes();
    if (index >= changes.size()) {
        return 2;
    }
    const Change& change = changes[index];
    FolderStore store = StoreOn(folder);
    if (change.before && !Whole(change.before(store))) {
        return 1;
    }
    ScopedFileCalls killed(KilledAtStep(step));
    return Whole(change.make(store)) ? 0 : 1;
}

// Tries every change in order. Setup failures, reported as 1 by KillEachStepOf, are added to the
// broken count like broken kills, and any nonzero total makes the result 1.
int KillAfterEachStep(const std::string& folder) {
    int broken = 0;
    for (std::size_t index = 0; index < Changes().size(); ++index) {
        broken += KillEachStepOf(folder, index);
    }
    std::printf("%s\n", broken == 0 ? "every kill left each change wholly made or wholly not made"
                                    : "KILLS LEFT CHANGES HALF MADE");
    return broken == 0 ? 0 : 1;
}

}  // namespace keppora
