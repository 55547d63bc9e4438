#pragma once

// The journal of the change under way in a data folder. A change is written to it, flushed to
// disk, before the member file is replaced, and it is removed once the change's records are
// appended. A journal found later belongs to a change that a crash interrupted: when the member
// file holds what the change stored, its records are finished, each exactly once; otherwise the
// change never happened and the journal is dropped. The format is our own, never a shop file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"
#include "store/folder/member_file.h"

namespace keppora {

// A record of the change in a file of the data folder.
struct JournalRecord {
    enum class Kind {
        AppendLine,   // `bytes` and CR LF belong at `offset`, the file's size when planned
        ReplaceFile,  // the file is to hold exactly `bytes`
    };
    Kind kind = Kind::AppendLine;
    std::string fileName;  // the card's history or the ledger, in the data folder
    std::uint64_t offset = 0;
    std::string bytes;  // GBK
    bool operator==(const JournalRecord&) const = default;
};

struct Journal {
    std::string card;
    // The card's items (key, value; UTF-8) as the change sets them in the member file.
    std::vector<std::pair<std::string, std::string>> items;
    std::vector<JournalRecord> records;
    bool operator==(const Journal&) const = default;
};

std::string FormatJournal(const Journal& journal);
// Nothing for bytes that are no whole journal.
std::optional<Journal> ParseJournal(std::string_view bytes);

// Writes the journal atomically and flushed to disk, in the data folder held open.
[[nodiscard]] Status WriteJournal(const Folder& dataFolder, const Journal& journal);
void RemoveJournal(const Folder& dataFolder);

// Makes each record of the journal true, once: a line already in place is not written again.
// Goes on past a record that fails and tells every failure. Each record's file is opened by its
// name in the data folder, never through a symbolic link.
[[nodiscard]] Status FinishRecords(const Folder& dataFolder, const Journal& journal);

// Finishes or drops the journal a crash left, if any, on the member file as it is now read
// under its lock. Fails, keeping the journal, when a record cannot be finished. A journal that
// cannot be read (a symbolic link, a FIFO, anything but a regular file) or is no journal this
// program wrote is set aside as kDamagedJournalName, nothing is written after it, and it fails
// once with what the cashier should check.
[[nodiscard]] Status RecoverJournal(const Folder& dataFolder, const MemberFile& members);

}  // namespace keppora
