#include "store/postgres/folder_import.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/ini_document.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "store/card_number.h"
#include "store/data_folder.h"
#include "store/entries.h"
#include "store/folder/ledger_lines.h"
#include "store/folder/member_file.h"
#include "store/folder/member_list.h"
#include "store/folder/store_paths.h"
#include "store/password_length.h"
#include "store/postgres/folder_layout.h"

namespace keppora::pg {
namespace {

// Rows go to the server in batches of this many, each one statement.
constexpr std::size_t kBatch = 1000;

struct MemberRow {
    std::string card, name, phone, points;  // UTF-8
};
struct HistoryRow {
    std::string card, text;
};
struct LedgerRow {
    std::string line;
    std::optional<std::string> points, day;
};

struct FolderContent {
    std::vector<MemberRow> members;
    std::vector<HistoryRow> histories;
    std::vector<LedgerRow> ledger;
    std::optional<std::string> password;
    std::vector<std::string> problems;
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

void ReadMembers(const StorePaths& paths, FolderContent& content) {
    const Result<MemberFile> file = ReadMemberFile(paths);
    if (!file.ok()) {
        content.problems.push_back("vip.ini：" + file.reason());
        return;
    }
    if (!DecodedExactly(file->bytes())) {
        content.problems.push_back("vip.ini：不是 GBK 编码");
        return;
    }
    std::string layout;
    const std::optional<std::string> password =
        FindIniValue(file->bytes(), kAdminSection, EncodeGbk(kPasswordKey).bytes);
    if (password && !password->empty()) {
        content.password = DecodeGbk(*password);
        layout = PasswordSectionBytes(*password);
        if (PasswordTooLong(*content.password)) {
            content.problems.push_back("vip.ini：" + std::string(kPasswordTooLongMessage));
        }
    }
    for (const MemberEntry& entry : ListMembers(*file)) {
        const std::string card = DecodeGbk(entry.card);
        if (Status usable = CheckCardNumber(card); !usable.ok()) {
            content.problems.push_back("卡 " + card + "：" + usable.reason());
            continue;
        }
        const std::string points = DecodeGbk(entry.points);
        if (!points.empty() && !ToInteger(points).whole()) {
            content.problems.push_back("卡 " + card + "：积分“" + points + "”不是整数");
        }
        content.members.push_back({card, DecodeGbk(entry.name), DecodeGbk(entry.phone), points});
        AppendMemberSection(layout, entry.card, entry.name, entry.phone, entry.points);
    }
    if (layout != file->bytes()) {
        content.problems.push_back(
            "vip.ini：格式和 Keppora 写的不一样（多出的项、重复的卡、其他的顺序或换行），"
            "导出时无法原样写回");
    }
}

void ReadHistories(const StorePaths& paths, FolderContent& content) {
    std::vector<std::string> cards;
    for (const MemberRow& member : content.members) {
        cards.push_back(member.card);
    }
    std::sort(cards.begin(), cards.end());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(paths.dataFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !name.ends_with(kHistoryFileSuffix) ||
            name == kLedgerFileName) {
            continue;
        }
        const std::string card = name.substr(0, name.size() - kHistoryFileSuffix.size());
        const Result<FileContent> file = ReadWholeFile(entry.path().string());
        if (!file.ok()) {
            content.problems.push_back(name + "：" + file.reason());
            continue;
        }
        const std::optional<std::string> text = DecodedExactly(file->bytes);
        if (!text) {
            content.problems.push_back(name + "：不是 GBK 编码");
            continue;
        }
        if (!CheckCardNumber(card).ok()) {
            continue;  // not a history file: no card has this name
        }
        // A look-up's placeholder is kept for any card, as a look-up makes it.
        if (!std::binary_search(cards.begin(), cards.end(), card) && *text != kPlaceholderRemark) {
            content.problems.push_back(name + "：没有这张卡的会员");
            continue;
        }
        content.histories.push_back({card, *text});
    }
    if (error) {
        content.problems.push_back(paths.dataFolder + "：" + error.message());
    }
}

void ReadLedgerLines(const StorePaths& paths, FolderContent& content) {
    const Result<FileContent> file = ReadLedger(paths);
    if (!file.ok()) {
        content.problems.push_back(std::string(kLedgerFileName) + "：" + file.reason());
        return;
    }
    std::string_view bytes = file->bytes;
    if (!DecodedExactly(bytes)) {
        content.problems.push_back(std::string(kLedgerFileName) + "：不是 GBK 编码");
        return;
    }
    std::size_t number = 0;
    while (!bytes.empty()) {
        ++number;
        const std::size_t end = bytes.find("\r\n");
        const std::string_view line = bytes.substr(0, end);
        if (end == std::string_view::npos || line.find_first_of("\r\n") != std::string_view::npos) {
            content.problems.push_back(std::string(kLedgerFileName) + "：第 " +
                                       std::to_string(number) + " 行不是以 CR LF 结尾");
            return;
        }
        LedgerRow row{DecodeGbk(line), std::nullopt, std::nullopt};
        if (const std::optional<LedgerLine> read = ParseLedgerLine(line)) {
            row.points = std::to_string(read->points);
            row.day = DayText(read->time);
        }
        content.ledger.push_back(std::move(row));
        bytes.remove_prefix(end + 2);
    }
}

// Inserts the rows in batches: one statement of many rows, placeholders only.
template <typename Row>
Status InsertRows(Connection& connection, std::string_view head, int columns,
                  const std::vector<Row>& rows, void (*add)(const Row&, Parameters&)) {
    for (std::size_t first = 0; first < rows.size(); first += kBatch) {
        const std::size_t last = std::min(rows.size(), first + kBatch);
        std::string sql(head);
        Parameters parameters;
        for (std::size_t i = first; i < last; ++i) {
            sql += i == first ? " VALUES (" : ", (";
            for (int c = 0; c < columns; ++c) {
                sql += (c ? ", $" : "$") + std::to_string(parameters.size() + 1 + c);
            }
            sql += ")";
            add(rows[i], parameters);
        }
        if (Result<Rows> done = connection.QueryInTransaction(sql, parameters); !done.ok()) {
            return done.status();
        }
    }
    return Status::Ok();
}

Status Store(Connection& connection, const FolderContent& content) {
    const Result<Rows> empty = connection.QueryInTransaction(
        "LOCK TABLE keppora_member, keppora_history, keppora_ledger, keppora_password "
        "IN EXCLUSIVE MODE; ");
    if (!empty.ok()) {
        return empty.status();
    }
    const Result<Rows> held = connection.QueryInTransaction(
        "SELECT EXISTS (SELECT FROM keppora_member) OR EXISTS (SELECT FROM keppora_history) OR "
        "EXISTS (SELECT FROM keppora_ledger) OR EXISTS (SELECT FROM keppora_password)");
    if (!held.ok()) {
        return held.status();
    }
    if (held->Text(0, 0) == "t") {
        return Status::Fail(Failure::Refused, "数据库里已经有会员或账目了：只能导入到空的数据库");
    }
    Status stored =
        InsertRows<MemberRow>(connection, "INSERT INTO keppora_member (card, name, phone, points)",
                              4, content.members, [](const MemberRow& row, Parameters& p) {
                                  p.insert(p.end(), {row.card, row.name, row.phone, row.points});
                              });
    if (stored.ok()) {
        stored =
            InsertRows<HistoryRow>(connection, "INSERT INTO keppora_history (card, piece)", 2,
                                   content.histories, [](const HistoryRow& row, Parameters& p) {
                                       p.insert(p.end(), {row.card, row.text});
                                   });
    }
    if (stored.ok()) {
        stored = InsertRows<LedgerRow>(connection, "INSERT INTO keppora_ledger (line, points, day)",
                                       3, content.ledger, [](const LedgerRow& row, Parameters& p) {
                                           p.insert(p.end(), {row.line, row.points, row.day});
                                       });
    }
    if (stored.ok() && content.password) {
        stored =
            connection
                .QueryInTransaction("SELECT keppora_set_first_password($1)", {*content.password})
                .status();
    }
    return stored;
}

}  // namespace

Result<Imported> ImportFolder(Connection& connection, const std::string& folder) {
    const StorePaths paths = MakeStorePaths(folder);
    FolderContent content;
    if (Result<std::optional<std::uint64_t>> journal = FileSize(paths.journalPath);
        !journal.ok() || *journal) {
        content.problems.push_back(
            "上一笔操作被中断，还没有补上：请先用 Keppora 打开这个文件夹一次");
    }
    ReadMembers(paths, content);
    ReadHistories(paths, content);
    ReadLedgerLines(paths, content);
    if (!content.problems.empty()) {
        std::string reason = "这个文件夹不能原样导入，什么也没有导入：";
        for (const std::string& problem : content.problems) {
            reason += "\n  " + problem;
        }
        return Status::Fail(Failure::Refused, reason);
    }
    if (Status begun = connection.Begin(); !begun.ok()) {
        return begun;
    }
    if (Status stored = Store(connection, content); !stored.ok()) {
        connection.Rollback();
        return stored;
    }
    if (Status committed = connection.Commit(); !committed.ok()) {
        return committed;
    }
    return Imported{content.members.size(), content.histories.size(), content.ledger.size(),
                    content.password.has_value()};
}

}  // namespace keppora::pg
