#include "store/folder/journal.h"

#include <unistd.h>

#include <charconv>

#include "platform/atomic_write.h"
#include "platform/files.h"
#include "store/data_folder.h"
#include "store/folder/member_file.h"

namespace keppora {
namespace {

constexpr std::string_view kHeader = "keppora journal 1\n";
constexpr std::string_view kEnd = "end\n";

// Each field is a line of a tag and numbers, then the texts the lengths give, then a line break:
// texts may hold line breaks and any bytes.
class Writer {
  public:
    void Field(std::string_view tag, std::initializer_list<std::uint64_t> numbers,
               std::initializer_list<std::string_view> texts) {
        out_ += tag;
        for (std::uint64_t number : numbers) {
            out_ += ' ' + std::to_string(number);
        }
        for (std::string_view text : texts) {
            out_ += ' ' + std::to_string(text.size());
        }
        out_ += '\n';
        for (std::string_view text : texts) {
            out_ += text;
        }
        out_ += '\n';
    }
    std::string out_;
};

class Reader {
  public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    bool AtEnd() const { return rest_ == kEnd; }

    // The next field's tag, or nothing when there is no whole line.
    std::optional<std::string> Tag() {
        const std::size_t space = rest_.find_first_of(" \n");
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        std::string tag(rest_.substr(0, space));
        rest_.remove_prefix(space);
        return tag;
    }

    bool Number(std::uint64_t& value) {
        if (rest_.empty() || rest_.front() != ' ') {
            return false;
        }
        rest_.remove_prefix(1);
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        if (error != std::errc() || end == rest_.data()) {
            return false;
        }
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return true;
    }

    // Reads the lengths of `count` texts, the line break, the texts and the closing line break.
    bool Texts(std::vector<std::string>& texts, std::size_t count) {
        std::vector<std::uint64_t> lengths(count);
        for (std::uint64_t& length : lengths) {
            if (!Number(length)) {
                return false;
            }
        }
        if (!Take("\n")) {
            return false;
        }
        for (std::uint64_t length : lengths) {
            if (length > rest_.size()) {
                return false;
            }
            texts.emplace_back(rest_.substr(0, length));
            rest_.remove_prefix(length);
        }
        return Take("\n");
    }

    bool Take(std::string_view expected) {
        if (!rest_.starts_with(expected)) {
            return false;
        }
        rest_.remove_prefix(expected.size());
        return true;
    }

  private:
    std::string_view rest_;
};

bool ItemsHold(const Journal& journal, const MemberFile& members) {
    const Member member = members.Find(journal.card);
    for (const auto& [key, value] : journal.items) {
        const std::string* stored = key == kNameKey     ? &member.name
                                    : key == kPhoneKey  ? &member.phone
                                    : key == kPointsKey ? &member.points
                                                        : nullptr;
        if (stored == nullptr || *stored != value) {
            return false;
        }
    }
    return true;
}

Status FinishRecord(const StorePaths& paths, const JournalRecord& record) {
    const std::string path = InDataFolder(paths, record.fileName);
    if (record.kind == JournalRecord::Kind::AppendLine) {
        return AppendLineOnce(path, record.offset, record.bytes);
    }
    const Result<FileContent> held = ReadWholeFile(path);
    if (held.ok() && held->exists && held->bytes == record.bytes) {
        return Status::Ok();
    }
    return ReplaceFileAtomically(path, record.bytes);
}

}  // namespace

std::string FormatJournal(const Journal& journal) {
    Writer writer;
    writer.out_ = kHeader;
    writer.Field("card", {}, {journal.card});
    for (const auto& [key, value] : journal.items) {
        writer.Field("item", {}, {key, value});
    }
    for (const JournalRecord& record : journal.records) {
        if (record.kind == JournalRecord::Kind::AppendLine) {
            writer.Field("append", {record.offset}, {record.fileName, record.bytes});
        } else {
            writer.Field("replace", {}, {record.fileName, record.bytes});
        }
    }
    writer.out_ += kEnd;
    return writer.out_;
}

std::optional<Journal> ParseJournal(std::string_view bytes) {
    Reader reader(bytes);
    if (!reader.Take(kHeader)) {
        return std::nullopt;
    }
    Journal journal;
    bool haveCard = false;
    while (!reader.AtEnd()) {
        const std::optional<std::string> tag = reader.Tag();
        std::vector<std::string> texts;
        if (!tag) {
            return std::nullopt;
        }
        if (*tag == "card" && !haveCard && reader.Texts(texts, 1)) {
            journal.card = texts[0];
            haveCard = true;
        } else if (*tag == "item" && reader.Texts(texts, 2)) {
            journal.items.emplace_back(texts[0], texts[1]);
        } else if (std::uint64_t offset = 0;
                   *tag == "append" && reader.Number(offset) && reader.Texts(texts, 2)) {
            journal.records.push_back(
                {JournalRecord::Kind::AppendLine, texts[0], offset, texts[1]});
        } else if (*tag == "replace" && reader.Texts(texts, 2)) {
            journal.records.push_back({JournalRecord::Kind::ReplaceFile, texts[0], 0, texts[1]});
        } else {
            return std::nullopt;
        }
    }
    if (!haveCard) {
        return std::nullopt;
    }
    return journal;
}

Status WriteJournal(const StorePaths& paths, const Journal& journal) {
    return ReplaceFileAtomically(paths.journalPath, FormatJournal(journal));
}

void RemoveJournal(const StorePaths& paths) {
    // Not flushed: a journal that comes back after a power cut finds its records in place and
    // writes nothing twice.
    unlink(paths.journalPath.c_str());
}

Status FinishRecords(const StorePaths& paths, const Journal& journal) {
    std::string reasons;
    for (const JournalRecord& record : journal.records) {
        if (Status finished = FinishRecord(paths, record); !finished.ok()) {
            reasons += (reasons.empty() ? "" : "；") + finished.reason();
        }
    }
    return reasons.empty() ? Status::Ok() : Status::Fail(Failure::PartlySaved, reasons);
}

Status RecoverJournal(const StorePaths& paths, const MemberFile& members) {
    const Result<FileContent> read = ReadWholeFile(paths.journalPath);
    if (!read.ok()) {
        return read.status();
    }
    if (!read->exists) {
        return Status::Ok();
    }
    // A journal is written whole or not at all, so one that does not parse was never ours to
    // finish.
    const std::optional<Journal> journal = ParseJournal(read->bytes);
    if (journal && ItemsHold(*journal, members)) {
        if (Status finished = FinishRecords(paths, *journal); !finished.ok()) {
            return finished;
        }
    }
    RemoveJournal(paths);
    return Status::Ok();
}

}  // namespace keppora
