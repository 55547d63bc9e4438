#include "store/folder/journal.h"

#include <cerrno>
#include <charconv>

#include "platform/atomic_write.h"
#include "platform/system_error.h"
#include "store/card_number.h"
#include "store/data_folder.h"
#include "store/folder/store_paths.h"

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

// Why the journal cannot be one this program wrote, or nothing when it can. Every change sets
// items of its card, and writes only the card's history and the ledger.
std::optional<std::string> JournalProblem(const Journal& journal) {
    if (Status usable = CheckCardNumber(journal.card); !usable.ok()) {
        return usable.reason();
    }
    if (journal.items.empty()) {
        return "没有要保存的会员资料";
    }
    for (const auto& [key, value] : journal.items) {
        if (key != kNameKey && key != kPhoneKey && key != kPointsKey) {
            return "有不认识的会员资料“" + key + "”";
        }
    }
    const std::string history = HistoryFileName(journal.card);
    for (const JournalRecord& record : journal.records) {
        if (record.fileName != history && record.fileName != kLedgerFileName) {
            return "要写的文件“" + record.fileName + "”既不是这张卡的备注文件，也不是账目明细";
        }
    }
    return std::nullopt;
}

// Whether the member file holds what the journal's change set, compared as the reader gives
// the values back. Only a change that left its card enrolled is finished: one that did not was
// never stored, or no change of ours.
bool StoredInMemberFile(const Journal& journal, const MemberFile& members) {
    const Member member = members.Find(journal.card);
    if (!member.enrolled()) {
        return false;
    }
    for (const auto& [key, value] : journal.items) {
        const std::string& stored = key == kNameKey    ? member.name
                                    : key == kPhoneKey ? member.phone
                                                       : member.points;
        if (stored != ValueAsFound(value)) {
            return false;
        }
    }
    return true;
}

Status FinishRecord(const Folder& dataFolder, const JournalRecord& record) {
    if (record.kind == JournalRecord::Kind::AppendLine) {
        return AppendLineOnce(dataFolder, record.fileName, record.offset, record.bytes);
    }
    const Result<FileContent> held = ReadRegularFile(dataFolder, record.fileName);
    if (held.ok() && held->exists && held->bytes == record.bytes) {
        return Status::Ok();
    }
    return ReplaceRegularFile(dataFolder, record.fileName, record.bytes);
}

// Moves a journal that cannot be used out of the way, so that it holds up no change after this
// one, and tells what the cashier should check.
Status SetAside(const Folder& dataFolder, const std::string& why) {
    const std::string journal(kJournalFileName);
    const std::string damaged(kDamagedJournalName);
    std::string reason = "上一笔操作没有做完，它留下的记录 " + journal + " 却不能用（" + why +
                         "），没有按它补写任何内容。";
    if (const Status renamed = RenameInFolder(dataFolder, journal, damaged); renamed.ok()) {
        reason += "它已改名为 " + damaged + " 留在数据文件夹里。";
    } else {
        reason += "它也无法改名（" + renamed.reason() + "），请关闭程序，把数据文件夹里的 " +
                  journal + " 移到别处后再打开。";
    }
    return Status::Fail(Failure::Unavailable,
                        reason +
                            "请核对最近一笔操作的会员：积分已经变了、备注或账目明细里却没有"
                            "这一笔的，请手工补上。");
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

Status WriteJournal(const Folder& dataFolder, const Journal& journal) {
    return ReplaceRegularFile(dataFolder, kJournalFileName, FormatJournal(journal));
}

void RemoveJournal(const Folder& dataFolder) {
    // Not flushed: a journal that comes back after a power cut finds its records in place and
    // writes nothing twice.
    (void)RemoveFromFolder(dataFolder, kJournalFileName);
}

Status FinishRecords(const Folder& dataFolder, const Journal& journal) {
    std::string reasons;
    for (const JournalRecord& record : journal.records) {
        if (Status finished = FinishRecord(dataFolder, record); !finished.ok()) {
            reasons += (reasons.empty() ? "" : "；") + finished.reason();
        }
    }
    return reasons.empty() ? Status::Ok() : Status::Fail(Failure::PartlySaved, reasons);
}

Status RecoverJournal(const Folder& dataFolder, const MemberFile& members) {
    const Result<FileContent> read = ReadRegularFile(dataFolder, kJournalFileName);
    if (!read.ok()) {
        return SetAside(dataFolder, read.reason());
    }
    if (!read->exists) {
        return Status::Ok();
    }
    // A journal is written whole or not at all: one that does not parse, or that no change of
    // ours could have written, was not written by this program, and nothing is done after it.
    const std::optional<Journal> journal = ParseJournal(read->bytes);
    if (!journal) {
        return SetAside(dataFolder, "内容不完整，或者不是本程序写的");
    }
    if (const std::optional<std::string> problem = JournalProblem(*journal)) {
        return SetAside(dataFolder, *problem);
    }
    if (StoredInMemberFile(*journal, members)) {
        if (Status finished = FinishRecords(dataFolder, *journal); !finished.ok()) {
            return Status::Fail(Failure::Unavailable,
                                "上一笔操作的记录还没有补上：" + finished.reason());
        }
    }
    RemoveJournal(dataFolder);
    return Status::Ok();
}

}  // namespace keppora
