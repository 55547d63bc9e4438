#pragma once

// The names of every file and folder the program keeps in its data folder, in one place. A
// card's history file is named after the card, so no card may take one of these names.

#include <array>
#include <string_view>

namespace keppora {

inline constexpr std::string_view kMemberFileName = "vip.ini";
inline constexpr std::string_view kLedgerFileName = "账目明细.txt";
inline constexpr std::string_view kHistoryFileSuffix = ".txt";
inline constexpr std::string_view kBackupFolderName = "备份";
// Held while the program runs, so a second copy on the same folder does not start.
inline constexpr std::string_view kInstanceLockName = ".keppora.lock";
// Held while the member file is read, changed and written.
inline constexpr std::string_view kMemberFileLockName = ".vip.ini.lock";
// The change under way, so that a crash never leaves a total without its records.
inline constexpr std::string_view kJournalFileName = ".keppora.journal";
// A journal that could not be used, set aside so that the next change is not held up by it.
inline constexpr std::string_view kDamagedJournalName = ".keppora.journal.damaged";

// A counter on a database keeps these in its own folder, so that it goes on selling while the
// server is out of reach. The additions kept here until the server has them:
inline constexpr std::string_view kQueueFileName = ".keppora.queue";
// held by the copy of the program that sends the queue, so that no other sends it at once;
inline constexpr std::string_view kQueueSendingLockName = ".keppora.queue.lock";
// the cards as this counter last saw them, shown while the server is out of reach;
inline constexpr std::string_view kSeenCardsFileName = ".keppora.seen";
// the administrator password's hash as at the last sign-in with the server reached;
inline constexpr std::string_view kSignInFileName = ".keppora.signin";
// the wrong passwords typed here while the server was out of reach, counted as the server does.
inline constexpr std::string_view kSignInFailuresFileName = ".keppora.signin.failures";

inline constexpr std::array<std::string_view, 12> kKeptNames = {
    kMemberFileName,       kLedgerFileName,    kBackupFolderName,   kInstanceLockName,
    kMemberFileLockName,   kJournalFileName,   kDamagedJournalName, kQueueFileName,
    kQueueSendingLockName, kSeenCardsFileName, kSignInFileName,     kSignInFailuresFileName};

// Whether the file name is one the program keeps, compared as Windows compares file names:
// ASCII letters regardless of case.
bool IsKeptName(std::string_view fileName);

}  // namespace keppora
