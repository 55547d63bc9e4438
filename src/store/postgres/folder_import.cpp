#include "store/postgres/folder_import.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "platform/folder_reader.h"
#include "platform/ini_document.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "store/book_entry.h"
#include "store/card_number.h"
#include "store/data_folder.h"
#include "store/entries.h"
#include "store/folder/ledger_lines.h"
#include "store/folder/member_file.h"
#include "store/folder/member_list.h"
#include "store/password_length.h"
#include "store/postgres/folder_layout.h"

namespace keppora::pg {
namespace {

// The member file is read whole (its layout is compared with the program's); a shop's is a few
// megabytes. Histories are read one at a time, the ledger in pieces.
constexpr std::uint64_t kLargestMemberFile = std::uint64_t{1} << 30;
constexpr std::uint64_t kLargestHistory = std::uint64_t{64} << 20;
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Everything that keeps the folder from coming back as it is, one line each; nothing is
// imported while there is any.
struct Problems {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    bool any() const { return !lines.empty(); }
};

// The text of GBK bytes, or nothing when they are not GBK throughout.
std::optional<std::string> DecodedExactly(std::string_view bytes) {
    std::string text = DecodeGbk(bytes);
    const GbkEncoding back = EncodeGbk(text);
    if (!back.ok() || back.bytes != bytes) {
        return std::nullopt;
    }
    return text;
}

bool HasNul(std::string_view bytes) {
    return bytes.find('\0') != std::string_view::npos;
}

// Rows for one COPY, sent in pieces as they grow. A failure to send is kept, and told at the end.
// Without a connection the rows go nowhere: the folder is only checked.
class CopyRows {
  public:
    explicit CopyRows(Connection* connection) : connection_(connection) {}

    // Appends one row of fields; NULL where a field has no value.
    void Row(std::initializer_list<std::optional<std::string_view>> fields) {
        bool first = true;
        for (const std::optional<std::string_view>& field : fields) {
            if (!first) {
                rows_ += '\t';
            }
            first = false;
            CopyField(rows_, field);
        }
        rows_ += '\n';
        if (rows_.size() >= kPiece) {
            Send();
        }
    }

    [[nodiscard]] Status Finish() {
        Send();
        return sent_;
    }

  private:
    void Send() {
        if (connection_ != nullptr && sent_.ok() && !rows_.empty()) {
            sent_ = connection_->CopyData(rows_);
        }
        rows_.clear();
    }

    Connection* connection_;
    std::string rows_;
    Status sent_ = Status::Ok();
};

// What the import learns of the folder before the entries: the members and the history files.
struct Folder {
    std::optional<MemberFile> memberFile;
    std::vector<MemberEntry> members;
    std::set<std::string> historyNames;   // the files named after a usable card
    std::optional<std::string> password;  // UTF-8
};

void FindHistories(const std::vector<std::string>& names, Folder& folder) {
    for (const std::string& name : names) {
        if (!name.ends_with(kHistoryFileSuffix) || name == kLedgerFileName) {
            continue;
        }
        // A .txt file whose name no card can have is not a history file.
        if (CheckCardNumber(name.substr(0, name.size() - kHistoryFileSuffix.size())).ok()) {
            folder.historyNames.insert(name);
        }
    }
}

void ReadMembers(const FolderReader& reader, Folder& folder, Problems& problems) {
    Result<std::optional<RegularFile>> file = reader.OpenRegular(kMemberFileName);
    if (!file.ok()) {
        problems.Add(file.reason());
        return;
    }
    std::string bytes;
    if (*file) {
        Result<std::string> read = (*file)->ReadAll(kLargestMemberFile);
        if (!read.ok()) {
            problems.Add(read.reason());
            return;
        }
        bytes = std::move(read).value();
    }
    if (!DecodedExactly(bytes)) {
        problems.Add("vip.ini：不是 GBK 编码");
        return;
    }
    if (HasNul(bytes)) {
        problems.Add("vip.ini：有空字符（NUL）");
        return;
    }
    folder.memberFile.emplace(FileContent{file->has_value(), std::move(bytes)});
    const std::string& content = folder.memberFile->bytes();
    std::string layout;
    const std::optional<std::string> password =
        FindIniValue(content, kAdminSection, EncodeGbk(kPasswordKey).bytes);
    if (password && !password->empty()) {
        folder.password = DecodeGbk(*password);
        layout = PasswordSectionBytes(*password);
        if (PasswordTooLong(*folder.password)) {
            problems.Add("vip.ini：" + std::string(kPasswordTooLongMessage));
        }
    }
    folder.members = ListMembers(*folder.memberFile);
    for (const MemberEntry& entry : folder.members) {
        const std::string card = DecodeGbk(entry.card);
        if (Status usable = CheckCardNumber(card); !usable.ok()) {
            problems.Add("卡 " + card + "：" + usable.reason());
        }
        const std::string points = DecodeGbk(entry.points);
        if (!points.empty() && !ToInteger(points).whole()) {
            problems.Add("卡 " + card + "：积分“" + points + "”不是整数");
        }
        AppendMemberSection(layout, entry.card, entry.name, entry.phone, entry.points);
    }
    if (layout != content) {
        problems.Add(
            "vip.ini：格式和 Keppora 写的不一样（多出的项、重复的卡、其他的顺序或换行），"
            "导出时无法原样写回");
    }
}

// A history file's text, or nothing after telling why.
std::optional<std::string> ReadHistory(const FolderReader& reader, const std::string& name,
                                       Problems& problems) {
    Result<std::optional<RegularFile>> file = reader.OpenRegular(name);
    if (!file.ok()) {
        problems.Add(file.reason());
        return std::nullopt;
    }
    if (!*file) {
        return std::nullopt;  // gone meanwhile: it is then not there to bring
    }
    Result<std::string> bytes = (*file)->ReadAll(kLargestHistory);
    if (!bytes.ok()) {
        problems.Add(bytes.reason());
        return std::nullopt;
    }
    if (HasNul(*bytes)) {
        problems.Add(name + "：有空字符（NUL）");
        return std::nullopt;
    }
    std::optional<std::string> text = DecodedExactly(*bytes);
    if (!text) {
        problems.Add(name + "：不是 GBK 编码");
    }
    return text;
}

// Whether the history file holds the placeholder alone. Only its size is looked at otherwise: a
// file that cannot be read is told when the entries read it.
bool IsPlaceholder(const FolderReader& reader, const std::string& name) {
    static const std::string placeholder = EncodeGbk(kPlaceholderRemark).bytes;
    Result<std::optional<RegularFile>> file = reader.OpenRegular(name);
    if (!file.ok() || !*file || (*file)->size() != placeholder.size()) {
        return false;
    }
    const Result<std::string> bytes = (*file)->ReadAll(placeholder.size());
    return bytes.ok() && *bytes == placeholder;
}

std::string CardOf(const std::string& historyName) {
    return historyName.substr(0, historyName.size() - kHistoryFileSuffix.size());
}

// The members in their order, then the cards that only have a look-up's placeholder history.
void CopyMembers(const FolderReader& reader, Folder& folder, CopyRows& rows, Problems& problems) {
    std::set<std::string> memberCards;
    std::int64_t listed = 0;
    for (const MemberEntry& entry : folder.members) {
        const std::string card = DecodeGbk(entry.card);
        memberCards.insert(card);
        const std::string points = DecodeGbk(entry.points);
        const ParsedInteger balance = ToInteger(points);
        const std::string historyName = card + std::string(kHistoryFileSuffix);
        const bool hasHistory = folder.historyNames.contains(historyName);
        const bool placeholder = hasHistory && IsPlaceholder(reader, historyName);
        const std::string balanceText = std::to_string(balance.whole() ? balance.value : 0);
        rows.Row({card, std::to_string(++listed), DecodeGbk(entry.name), DecodeGbk(entry.phone),
                  balanceText,
                  points == balanceText ? std::nullopt : std::optional<std::string_view>(points),
                  hasHistory ? "t" : "f", placeholder ? "t" : "f"});
    }
    for (const std::string& name : folder.historyNames) {
        const std::string card = CardOf(name);
        if (memberCards.contains(card)) {
            continue;
        }
        const std::optional<std::string> text = ReadHistory(reader, name, problems);
        // A look-up's placeholder is kept for any card, as a look-up makes it.
        if (text && *text != kPlaceholderRemark) {
            problems.Add(name + "：没有这张卡的会员");
            continue;
        }
        rows.Row({card, std::nullopt, "", "", "0", "", "t", "t"});
    }
}

// Each member's total and history as one imported entry, in the members' order.
void CopyMemberEntries(const FolderReader& reader, const Folder& folder, CopyRows& rows,
                       Problems& problems) {
    for (const MemberEntry& entry : folder.members) {
        const std::string card = DecodeGbk(entry.card);
        const std::string points = DecodeGbk(entry.points);
        const ParsedInteger balance = ToInteger(points);
        const std::string historyName = card + std::string(kHistoryFileSuffix);
        std::optional<std::string> history;
        if (folder.historyNames.contains(historyName)) {
            history = ReadHistory(reader, historyName, problems);
            if (history && (history->empty() || *history == kPlaceholderRemark)) {
                history.reset();  // started, but holding no entry
            }
        }
        const std::int32_t value = balance.whole() ? balance.value : 0;
        if (value == 0 && !history) {
            continue;
        }
        rows.Row({"imported", card, std::to_string(value), history ? "t" : "f", "f", std::nullopt,
                  std::nullopt, history, points});
    }
}

// The ledger's lines, streamed: each must end in CR LF, hold GBK and no NUL; a line that reads
// brings its points and time stamp for the report.
struct LedgerReading {
    std::size_t lines = 0;
    std::string carried;  // the start of a line the last piece cut
};

void CopyLedgerLine(std::string_view line, std::size_t number, CopyRows& rows, Problems& problems) {
    const auto problem = [&](std::string_view what) {
        problems.Add(std::string(kLedgerFileName) + "：第 " + std::to_string(number) + " 行" +
                     std::string(what));
    };
    if (line.find_first_of("\r\n") != std::string_view::npos) {
        problem("不是以 CR LF 结尾");
        return;
    }
    if (HasNul(line)) {
        problem("有空字符（NUL）");
        return;
    }
    const std::optional<std::string> text = DecodedExactly(line);
    if (!text) {
        problem("不是 GBK 编码");
        return;
    }
    std::optional<std::string> points;
    std::optional<std::string> made;
    if (const std::optional<LedgerLine> read = ParseLedgerLine(line)) {
        points = std::to_string(read->points);
        made = DatabaseTime(read->time);
    }
    rows.Row({"imported", std::nullopt, "0", "f", "t", points, made, *text, std::nullopt});
}

void CopyLedger(const FolderReader& reader, CopyRows& rows, Problems& problems,
                std::size_t& lines) {
    Result<std::optional<RegularFile>> file = reader.OpenRegular(kLedgerFileName);
    if (!file.ok()) {
        problems.Add(file.reason());
        return;
    }
    if (!*file) {
        return;
    }
    std::string carried;
    Status read = (*file)->ReadInPieces(kPiece, [&](std::string_view piece) {
        carried.append(piece);
        std::string_view rest = carried;
        for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos;) {
            CopyLedgerLine(rest.substr(0, end), ++lines, rows, problems);
            rest.remove_prefix(end + 2);
        }
        carried.erase(0, carried.size() - rest.size());
        return Status::Ok();
    });
    if (!read.ok()) {
        problems.Add(read.reason());
    } else if (!carried.empty()) {
        problems.Add(std::string(kLedgerFileName) + "：第 " + std::to_string(lines + 1) +
                     " 行不是以 CR LF 结尾");
    }
}

Status RefuseAFullDatabase(Connection& connection) {
    const Result<Rows> locked = connection.QueryInTransaction(
        "LOCK TABLE keppora_member, keppora_entry, keppora_password IN EXCLUSIVE MODE");
    if (!locked.ok()) {
        return locked.status();
    }
    const Result<Rows> held = connection.QueryInTransaction(
        "SELECT EXISTS (SELECT FROM keppora_member) OR EXISTS (SELECT FROM keppora_entry) OR "
        "EXISTS (SELECT FROM keppora_password)");
    if (!held.ok()) {
        return held.status();
    }
    if (held->Text(0, 0) == "t") {
        return Status::Fail(Failure::Refused, "数据库里已经有会员或账目了：只能导入到空的数据库");
    }
    return Status::Ok();
}

// Copies the folder into the database inside the open transaction, gathering every problem.
Status Copy(Connection& connection, const FolderReader& reader, Folder& folder, Problems& problems,
            Imported& imported) {
    if (Status empty = RefuseAFullDatabase(connection); !empty.ok()) {
        return empty;
    }
    if (Status begun = connection.BeginCopy(
            "COPY keppora_member (card, listed, name, phone, balance, shown, has_history, "
            "placeholder) FROM STDIN");
        !begun.ok()) {
        return begun;
    }
    CopyRows members(&connection);
    CopyMembers(reader, folder, members, problems);
    if (Status sent = members.Finish(); !sent.ok()) {
        return sent;
    }
    if (Status copied = connection.EndCopy(); !copied.ok()) {
        return copied;
    }
    const Result<Rows> counted = connection.QueryInTransaction(
        "SELECT setval('keppora_member_order', coalesce(max(listed), 0) + 1, false) "
        "FROM keppora_member");
    if (!counted.ok()) {
        return counted.status();
    }
    if (Status begun = connection.BeginCopy(
            "COPY keppora_entry (kind, card, points, in_history, in_ledger, ledger_points, made, "
            "text, total_after) FROM STDIN");
        !begun.ok()) {
        return begun;
    }
    CopyRows entries(&connection);
    CopyMemberEntries(reader, folder, entries, problems);
    CopyLedger(reader, entries, problems, imported.ledgerLines);
    if (Status sent = entries.Finish(); !sent.ok()) {
        return sent;
    }
    if (Status copied = connection.EndCopy(); !copied.ok()) {
        return copied;
    }
    if (folder.password && !problems.any()) {
        const Result<Rows> set = connection.QueryInTransaction(
            "SELECT keppora_set_first_password($1)", {*folder.password});
        if (!set.ok()) {
            return set.status();
        }
    }
    imported.members = folder.members.size();
    imported.histories = folder.historyNames.size();
    imported.password = folder.password.has_value();
    return Status::Ok();
}

Status Refusal(const Problems& problems) {
    std::string reason = "这个文件夹不能原样导入，什么也没有导入：";
    for (const std::string& problem : problems.lines) {
        reason += "\n  " + problem;
    }
    return Status::Fail(Failure::Refused, reason);
}

}  // namespace

Result<Imported> ImportFolder(Connection& connection, const std::string& folderPath) {
    Result<FolderReader> reader = FolderReader::Open(folderPath);
    if (!reader.ok()) {
        return reader.status();
    }
    const Result<std::vector<std::string>> names = reader->Names();
    if (!names.ok()) {
        return names.status();
    }
    Problems problems;
    if (std::find(names->begin(), names->end(), kJournalFileName) != names->end()) {
        problems.Add("上一笔操作被中断，还没有补上：请先用 Keppora 打开这个文件夹一次");
    }
    Folder folder;
    FindHistories(*names, folder);
    ReadMembers(*reader, folder, problems);
    if (problems.any()) {
        // Nothing can be stored; the rest is read only to tell every problem at once.
        CopyRows nowhere(nullptr);
        CopyMembers(*reader, folder, nowhere, problems);
        CopyMemberEntries(*reader, folder, nowhere, problems);
        std::size_t lines = 0;
        CopyLedger(*reader, nowhere, problems, lines);
        return Refusal(problems);
    }
    if (Status begun = connection.Begin(); !begun.ok()) {
        return begun;
    }
    Imported imported;
    if (Status copied = Copy(connection, *reader, folder, problems, imported); !copied.ok()) {
        connection.Rollback();
        return copied;
    }
    if (problems.any()) {
        connection.Rollback();
        return Refusal(problems);
    }
    if (Status committed = connection.Commit(); !committed.ok()) {
        return committed;
    }
    return imported;
}

}  // namespace keppora::pg
