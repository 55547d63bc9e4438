#pragma once

// The additions a counter kept while its server was out of reach, until the server has them: an
// append-only log of whole lines in the counter's own folder (kQueueFileName), one record per
// line (record_lines.h), each appended in one write and flushed to disk before the cashier hears
// of it. Records: an addition kept (its key, card, points as typed, time, and whether it was sent
// once and its answer lost), sent (the server has it), refused (with the server's words), dealt
// with (a manager took a refused one off the list).
//
// Several copies of the program may use one folder. Every write takes the log's lock (flock on
// the file) for as long as it takes, reads first what the others appended, and writes at the
// end: a line a crash cut short, or a last line a crash damaged, is cut off then (it was never
// told as kept); a damaged line elsewhere is set aside as a record of its own, listed with the
// refused additions until it is dealt with (a damaged answer to an addition is dropped, and the
// addition is sent again). A kept addition whose checksum holds is read field by field as well:
// its key a change key, its card one the card rules allow, its points a positive whole number,
// its time a time that is not ahead of the clock; one that fails is set aside the same way, with
// why, and never sent. A log replaced whole (compacted) by another copy is
// found by its name and read anew. Sending takes a turn of its own (a lock on
// kQueueSendingLockName, never waited for), so that no two copies send the queue at once.
//
// Not safe to call from two threads at once.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/own_file.h"
#include "platform/status.h"
#include "store/offline/offline_state.h"
#include "store/offline/record_lines.h"

namespace keppora {

// How far a kept addition's time may lie ahead of the clock that reads it: as far as two clocks
// may differ (the server allows the same by default).
inline constexpr std::chrono::minutes kClocksApart{5};

struct KeptAddition {
    std::string key;
    std::string card;
    std::string points;    // as typed
    DateTime time;         // when the cashier pressed the button
    bool inDoubt = false;  // sent once with its answer lost: the server may have it already
};

// The server's answer to a kept addition sent: stored, or refused with its words.
struct SentAnswer {
    std::string key;
    std::optional<std::string> refusal;
};

class QueueLog {
  public:
    // Opens the log in the folder (made 0600 when there is none) and reads it.
    [[nodiscard]] static Result<QueueLog> Open(const std::string& folder);

    // Appends the addition, flushed. One whose key is kept already is not kept again.
    [[nodiscard]] Status Keep(const KeptAddition& addition);
    // Appends the answers, in one write, flushed.
    [[nodiscard]] Status Answer(const std::vector<SentAnswer>& answers);
    // A refused addition, or a line set aside, leaves the list.
    [[nodiscard]] Status Dismiss(const std::string& key);
    // Reads what other copies appended since, or the log that took this one's place.
    [[nodiscard]] Status Refresh();
    // Replaces the log by an empty one when nothing in it waits or is listed, or by its live
    // records alone when it is mostly records that are done with.
    [[nodiscard]] Status Compact();

    // The additions the server does not have yet, in the order they were kept.
    std::vector<KeptAddition> Waiting() const;
    // Refused additions and lines set aside, oldest first.
    std::vector<RefusedAddition> Refused() const;
    std::size_t waitingCount() const { return waiting_; }
    std::size_t refusedCount() const { return refused_; }

    // The turn to send the queue, held while the lock lives; nothing while another copy of the
    // program has it.
    [[nodiscard]] Result<std::optional<FileLock>> TakeSendingTurn() const;

  private:
    enum class Stage { Waiting, Sent, Refused, Dealt };
    struct Entry {
        KeptAddition addition;
        Stage stage = Stage::Waiting;
        std::string reason;     // when refused; a line set aside: the line as it was
        bool setAside = false;  // a damaged line, or one no kept addition could be: never sent
        std::string why;        // a line set aside that reads: what is wrong with it
    };

    QueueLog(Folder folder, OwnFile file) : folder_(std::move(folder)), file_(std::move(file)) {}

    // Runs `write` holding the log's lock, after reading what was appended since.
    template <typename Write>
    Status Locked(Write write);
    // Reads the bytes appended since the last read; false when the log had to be replaced
    // (lines set aside) and is to be read anew.
    [[nodiscard]] Result<bool> ReadNew();
    // Rewrites the log as these bytes and reads it anew.
    [[nodiscard]] Status ReplaceWith(const std::string& bytes);
    [[nodiscard]] Status Reopen();
    [[nodiscard]] Status AppendRecords(const std::vector<RecordFields>& records);
    void Apply(const RecordFields& fields);
    void Count();
    std::string LiveRecords() const;

    Folder folder_;
    OwnFile file_;
    std::uint64_t readUpTo_ = 0;
    std::size_t lines_ = 0;  // records read
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> byKey_;
    std::size_t waiting_ = 0;
    std::size_t refused_ = 0;
};

}  // namespace keppora
