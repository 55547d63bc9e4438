/*
 * Keeps each card's last-seen details in memory, mirrored by an append-only file of "seen" records
 * that every copy on the folder adds to. Each Find and Note first calls ReadNew to take in what
 * was appended since readUpTo_, and a later line for a card replaces an earlier one. Note appends
 * its own line unflushed. Once the file has grown well past one line per card, Rewrite replaces it
 * with exactly one line per card.
 */
#include "store/offline/seen_cards.h"

#include "platform/atomic_write.h"
#include "store/book_entry.h"
#include "store/data_folder.h"
#include "store/offline/record_lines.h"

namespace keppora {
namespace {

constexpr std::string_view kSeen = "seen";

// The file is rewritten once it holds this many lines more than it has cards, and twice as many.
constexpr std::size_t kRewriteAfter = 1000;

std::string SeenLine(std::string_view card, const SeenCard& seen) {
    return RecordLine({std::string(kSeen), std::string(card), seen.member.name, seen.member.phone,
                       seen.member.points, DatabaseTime(seen.seen)});
}

}  // namespace

Result<SeenCards> SeenCards::Open(const std::string& folder) {
    Result<Folder> opened = Folder::Open(folder);
    if (!opened.ok()) {
        return opened.status();
    }
    Result<OwnFile> file = OwnFile::Open(*opened, kSeenCardsFileName);
    if (!file.ok()) {
        return file.status();
    }
    SeenCards seen(std::move(opened).value(), std::move(file).value());
    seen.ReadNew();
    return seen;
}

void SeenCards::ReadNew() {
    // When another copy has replaced the file, the new one is read from the start. Cards already
    // held stay and are overwritten by the new file's lines. If opening the new file fails,
    // reading goes on in the old one.
    if (file_.Replaced(folder_, kSeenCardsFileName)) {
        if (Result<OwnFile> file = OwnFile::Open(folder_, kSeenCardsFileName); file.ok()) {
            file_ = std::move(file).value();
            readUpTo_ = 0;
            lines_ = 0;
        }
    }
    const Result<std::string> bytes = file_.ReadFrom(readUpTo_);
    if (!bytes.ok()) {
        return;  // as if nothing more were seen
    }
    const LogLines split = SplitLog(*bytes, readUpTo_);
    for (const LogLine& line : split.lines) {
        // Every whole line counts toward lines_, damaged or not, because each takes room that a
        // rewrite reclaims. Only six-field "seen" lines with a readable time change cards_.
        ++lines_;
        const std::optional<RecordFields>& fields = line.fields;
        if (!fields || fields->size() != 6 || (*fields)[0] != kSeen) {
            continue;
        }
        const std::optional<DateTime> time = FromDatabaseTime((*fields)[5]);
        if (time) {
            cards_.insert_or_assign((*fields)[1],
                                    SeenCard{{(*fields)[2], (*fields)[3], (*fields)[4]}, *time});
        }
    }
    // The bytes of a line not yet ended stay after readUpTo_ and are read again next time.
    readUpTo_ = split.end;
}

std::optional<SeenCard> SeenCards::Find(std::string_view card) {
    ReadNew();
    const auto found = cards_.find(std::string(card));
    if (found == cards_.end()) {
        return std::nullopt;
    }
    return found->second;
}

Status SeenCards::Note(std::string_view card, const SeenCard& seen) {
    ReadNew();
    std::string line = SeenLine(card, seen);
    // A line another copy left cut short ends here, so this one stands on its own.
    if (const Result<std::uint64_t> size = file_.Size(); size.ok() && *size > readUpTo_) {
        line.insert(line.begin(), '\n');
    }
    if (Status appended = file_.Append(line, /*flush=*/false); !appended.ok()) {
        return appended;
    }
    cards_.insert_or_assign(std::string(card), seen);
    // This reads the new line back along with any lines others appended, so lines_ counts it too.
    ReadNew();
    // With 10 cards the file is rewritten at 1010 lines. With 2000 cards it is rewritten at 4000
    // lines, where twice the card count is the larger bound.
    if (lines_ >= cards_.size() + kRewriteAfter && lines_ >= 2 * cards_.size()) {
        return Rewrite();
    }
    return Status::Ok();
}

Status SeenCards::Rewrite() {
    std::string bytes;
    for (const auto& [card, seen] : cards_) {
        bytes += SeenLine(card, seen);
    }
    if (Status replaced = ReplaceRegularFile(folder_, kSeenCardsFileName, bytes); !replaced.ok()) {
        return replaced;
    }
    // ReadNew sees the file as replaced and reads it from the start, so lines_ falls back to one
    // per card.
    ReadNew();  // the new file, read anew
    return Status::Ok();
}

}  // namespace keppora
