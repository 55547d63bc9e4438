#include "store/postgres/pg_store.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <unordered_map>

#include "platform/change_key.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "store/card_number.h"
#include "store/change_checks.h"
#include "store/entries.h"
#include "store/export_file.h"
#include "store/password_length.h"
#include "store/postgres/ledger_query_rows.h"
#include "store/postgres/member_rows.h"
#include "store/postgres/pg_schema.h"
#include "store/shop_report.h"

namespace keppora {
namespace {

// Between the tries to settle a change whose answer was lost, within Waits::settle.
constexpr std::chrono::milliseconds kSettlePause{300};

// The server's answers a change may meet: a card whose row another session holds past the
// lock limit, which stored nothing; a statement ended at its limit, which may have been ending
// its commit and so is settled like a lost answer.
constexpr std::string_view kCardHeld = "55P03";
constexpr std::string_view kStatementTimedOut = "57014";

std::string KeyOf(const std::string& key) {
    return key.empty() ? NewChangeKey() : key;
}

// A statement the server refused for what it was sent, which sending it again cannot mend: a
// value it could not read (class 22), one that broke a rule of a table (23), or a refusal or an
// assertion of the server's functions or triggers (P0001, P0004; an assertion passes the
// function's catch of each entry's error).
bool RefusedForWhatItHolds(std::string_view sqlState) {
    return sqlState.starts_with("22") || sqlState.starts_with("23") || sqlState == "P0001" ||
           sqlState == "P0004";
}

// 查找会员 on the database: every keystroke is one statement on the store's connection, so it is
// asked from the thread the store's calls come from.
class PgMemberFinder final : public MemberFinder {
  public:
    explicit PgMemberFinder(PgStore& store) : store_(store) {}

    Result<MemberMatches> Find(std::string_view typed, std::size_t limit,
                               std::size_t counted) const override {
        return store_.FindMembers(typed, limit, counted);
    }

  private:
    PgStore& store_;
};

}  // namespace

PgStore::PgStore(std::string conninfo, const pg::Waits& waits)
    : connection_(std::move(conninfo), waits) {}

Status PgStore::CreateSchema() {
    return pg::CreateSchema(connection_);
}

Status PgStore::UpgradeSchema() {
    if (Status upgraded = pg::UpgradeSchema(connection_); !upgraded.ok()) {
        return upgraded;
    }
    schemaReady_ = true;
    return Status::Ok();
}

Status PgStore::Ready(pg::Deadline until) {
    if (schemaReady_) {
        return Status::Ok();
    }
    if (Status checked = pg::CheckSchema(connection_, until); !checked.ok()) {
        return checked;
    }
    schemaReady_ = true;
    return Status::Ok();
}

Result<pg::Rows> PgStore::Query(std::string_view sql, const pg::Parameters& parameters) {
    const pg::Deadline until = connection_.StatementDeadline();
    if (Status ready = Ready(until); !ready.ok()) {
        return ready;
    }
    return connection_.Query(sql, parameters, until);
}

std::string PgStore::Describe() const {
    return connection_.Describe();
}

Status PgStore::Recover() {
    // A transaction the server did not commit left nothing behind; nothing to finish here. The
    // schema is checked now, so a database that cannot be used is said at start.
    return Ready(connection_.StatementDeadline());
}

Result<CardRecord> PgStore::LookUp(std::string_view card) {
    if (Status usable = UsableCard(card); !usable.ok()) {
        return usable;
    }
    const Result<pg::Rows> rows = Query("SELECT * FROM keppora_look_up($1)", {std::string(card)});
    if (!rows.ok()) {
        return rows.status();
    }
    if (rows->count() == 0) {
        return RefusalFor(ChangeAnswer::BadCard, ChangeOperation::Addition);
    }
    CardRecord record;
    record.member = {rows->Text(0, 0), rows->Text(0, 1), rows->Text(0, 2)};
    Result<std::string> history = pg::HistoryOf(*rows, 3);
    if (!history.ok()) {
        record.historyRead = history.status();
        return record;
    }
    record.history = std::move(history).value();
    return record;
}

Result<std::string> PgStore::ReadHistory(std::string_view card) {
    if (!CheckCardNumber(card).ok()) {
        return std::string();
    }
    const Result<pg::Rows> rows = Query(pg::kHistoryQuery, {std::string(card)});
    if (!rows.ok()) {
        return rows.status();
    }
    return pg::HistoryOf(*rows, 0);
}

Result<Saved> PgStore::RunChange(std::string_view sql, const pg::Parameters& parameters,
                                 const std::string& key, ChangeOperation operation) {
    // The schema's check and the change share the change's deadline: a change takes at most its
    // statement and its settling.
    const pg::Deadline until = connection_.StatementDeadline();
    if (Status ready = Ready(until); !ready.ok()) {
        return ready;
    }
    pg::Answer answer = connection_.Run(sql, parameters, until);
    switch (answer.outcome) {
        case pg::Outcome::Unreachable:
            return Status::Fail(Failure::Unavailable, pg::Sentence(answer.words, pg::kNotSaved));
        case pg::Outcome::Refused:
            if (answer.sqlState == kCardHeld) {
                return Status::Fail(Failure::Unavailable,
                                    pg::Sentence(answer.words, pg::kNotSaved));
            }
            if (answer.sqlState == kStatementTimedOut) {
                return Settle(key, answer.words);
            }
            return Status::Fail(Failure::NotSaved, pg::Sentence(answer.words));
        case pg::Outcome::Lost:
            return Settle(key, answer.words);
        case pg::Outcome::Done:
            break;
    }
    const std::optional<ChangeAnswer> said = AnswerNamed(answer.rows->Text(0, 0));
    if (!said) {
        return Status::Fail(Failure::NotSaved,
                            "数据库的回答看不懂：" + answer.rows->Text(0, 0) + "，请更新 Keppora");
    }
    if (Status refused = RefusalFor(*said, operation); !refused.ok()) {
        return refused;
    }
    Saved saved;
    saved.total = answer.rows->Text(0, 1);
    return saved;
}

std::optional<pg::Rows> PgStore::AskOnceEnded(std::string_view question,
                                              const pg::Parameters& parameters) {
    const std::string sentTo = std::to_string(connection_.lastServerProcess());
    const pg::Deadline until = pg::Clock::now() + connection_.waits().settle;
    for (bool first = true; pg::Clock::now() < until; first = false) {
        if (!first) {
            std::this_thread::sleep_for(kSettlePause);
        }
        // The server may not have seen the connection break, and still be running the change:
        // its process is ended first, waiting for it to go, so the answer below is final.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - pg::Clock::now() - kSettlePause);
        const Result<pg::Rows> gone = connection_.Query(
            "SELECT coalesce(bool_and(pg_terminate_backend(pid, $2::bigint)), true) "
            "FROM pg_stat_activity "
            "WHERE pid = $1::integer AND pid <> pg_backend_pid() AND usename = current_user",
            {sentTo, std::to_string(std::max<std::int64_t>(1, left.count()))}, until);
        if (!gone.ok() || gone->Text(0, 0) != "t") {
            continue;
        }
        Result<pg::Rows> answer = connection_.Query(question, parameters, until);
        if (answer.ok()) {
            return std::move(answer).value();
        }
    }
    return std::nullopt;
}

Result<Saved> PgStore::Settle(const std::string& key, const pg::Words& happened) {
    const std::optional<pg::Rows> stored = AskOnceEnded("SELECT keppora_stored_change($1)", {key});
    if (!stored) {
        return Status::Fail(
            Failure::InDoubt,
            pg::Sentence({happened.what, "请重新查询这张卡，看清积分后再操作。"}, pg::kMaybeSaved));
    }
    if (const std::optional<std::string> total = stored->Value(0, 0)) {
        Saved saved;
        saved.total = *total;
        return saved;
    }
    return Status::Fail(Failure::NotSaved, pg::Sentence({happened.what, "请再操作一次。"}));
}

Result<Saved> PgStore::ChangePoints(const PointsEntry& entry, ChangeOperation operation) {
    if (Status usable = UsableCard(entry.card); !usable.ok()) {
        return usable;
    }
    const bool redeeming = entry.kind == EntryKind::Redemption;
    if (Status storable = StorableTexts({entry.points}); !storable.ok()) {
        return storable;
    }
    if (redeeming) {
        if (Status fits = FitsTheBooks(entry.item, kItemBytesAtMost, "兑换物品"); !fits.ok()) {
            return fits;
        }
    }
    const std::string key = KeyOf(entry.key);
    // The server stamps the entry with its own clock: no counter can date one.
    return RunChange(
        "SELECT * FROM keppora_change_points($1, $2, $3, $4, $5, $6)",
        {key, entry.card, redeeming ? "true" : "false", entry.points,
         redeeming ? std::optional<std::string>(entry.item) : std::nullopt, entry.totalSeen},
        key, operation);
}

Result<Saved> PgStore::AddPoints(const PointsEntry& entry) {
    return ChangePoints(entry, ChangeOperation::Addition);
}

Result<Saved> PgStore::RedeemPoints(const PointsEntry& entry) {
    return ChangePoints(entry, ChangeOperation::Redemption);
}

Result<Saved> PgStore::TakeBack(const TakeBackEntry& entry) {
    if (Status usable = UsableCard(entry.card); !usable.ok()) {
        return usable;
    }
    if (!IsChangeKey(entry.entryKey)) {
        return RefusalFor(ChangeAnswer::NoEntry, ChangeOperation::TakeBack);
    }
    const std::string key = KeyOf(entry.key);
    return RunChange("SELECT * FROM keppora_take_back($1, $2, $3, $4)",
                     {key, entry.card, entry.entryKey, entry.totalSeen}, key,
                     ChangeOperation::TakeBack);
}

Result<Saved> PgStore::Enrol(const Enrolment& enrolment) {
    if (Status storable = EnrolmentFitsTheBooks(enrolment); !storable.ok()) {
        return storable;
    }
    const std::string key = KeyOf(enrolment.key);
    return RunChange("SELECT * FROM keppora_enrol($1, $2, $3, $4, $5, $6)",
                     {key, enrolment.card, enrolment.name, enrolment.phone, enrolment.openingPoints,
                      enrolment.remark},
                     key, ChangeOperation::Enrolment);
}

Result<std::vector<Result<Saved>>> PgStore::AddKeptPoints(const std::vector<PointsEntry>& entries) {
    const pg::Deadline until = connection_.StatementDeadline();
    if (Status ready = Ready(until); !ready.ok()) {
        return ready;
    }
    // What the server would refuse is answered here; nothing with a NUL may reach libpq, which
    // would refuse the whole batch. The server reads every key and time itself, entry by entry.
    std::vector<Result<Saved>> answers(entries.size(), Result<Saved>(Status::Fail("")));
    std::vector<std::size_t> sent;
    std::vector<std::string> keys;
    std::vector<std::string> cards;
    std::vector<std::string> points;
    std::vector<std::string> stamps;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PointsEntry& entry = entries[i];
        Status usable = IsChangeKey(entry.key)
                            ? UsableCard(entry.card)
                            : RefusalFor(ChangeAnswer::BadKey, ChangeOperation::Addition);
        if (usable.ok()) {
            usable = StorableTexts({entry.points});
        }
        if (!usable.ok()) {
            answers[i] = usable;
            continue;
        }
        sent.push_back(i);
        keys.push_back(entry.key);
        cards.push_back(entry.card);
        points.push_back(entry.points);
        stamps.push_back(DatabaseTime(entry.time));
    }
    if (sent.empty()) {
        return answers;
    }
    const pg::Parameters parameters = {pg::ArrayText(keys), pg::ArrayText(cards),
                                       pg::ArrayText(points), pg::ArrayText(stamps)};
    pg::Answer answer = connection_.Run(
        "SELECT key, answer, total FROM keppora_add_kept($1::text[], $2::text[], $3::text[], "
        "$4::text[])",
        parameters, until);
    std::optional<pg::Rows> rows;
    switch (answer.outcome) {
        case pg::Outcome::Unreachable:
            return Status::Fail(Failure::Unavailable, pg::Sentence(answer.words, pg::kNotSaved));
        case pg::Outcome::Refused:
            if (answer.sqlState != kStatementTimedOut) {
                // Refused as a whole for what it holds: the sender halves it until the entry to
                // blame is found.
                const bool held = answer.sqlState == kCardHeld;
                return Status::Fail(held                                     ? Failure::Unavailable
                                    : RefusedForWhatItHolds(answer.sqlState) ? Failure::Refused
                                                                             : Failure::NotSaved,
                                    pg::Sentence(answer.words, pg::kNotSaved));
            }
            [[fallthrough]];
        case pg::Outcome::Lost: {
            // The batch is one transaction: stored whole, or not at all. It is settled as stored
            // when the server has every key; otherwise it is sent again, and the keys keep what
            // the server has from being stored twice.
            const std::optional<pg::Rows> stored = AskOnceEnded(
                "SELECT keppora_stored_change(k) FROM unnest($1::uuid[]) WITH ORDINALITY AS t(k, "
                "n) "
                "ORDER BY n",
                {parameters[0]});
            if (!stored) {
                return Status::Fail(
                    Failure::InDoubt,
                    pg::Sentence({answer.words.what, "会自动再送。"}, pg::kMaybeSaved));
            }
            for (int row = 0; row < stored->count(); ++row) {
                if (!stored->Value(row, 0)) {
                    return Status::Fail(
                        Failure::NotSaved,
                        pg::Sentence({answer.words.what, "会自动再送。"}, pg::kNotSaved));
                }
            }
            for (int row = 0; row < stored->count(); ++row) {
                Saved saved;
                saved.total = stored->Text(row, 0);
                answers[sent[static_cast<std::size_t>(row)]] = saved;
            }
            return answers;
        }
        case pg::Outcome::Done:
            rows = std::move(answer.rows);
            break;
    }
    std::unordered_map<std::string, int> rowOf;
    for (int row = 0; row < rows->count(); ++row) {
        rowOf.emplace(rows->Text(row, 0), row);
    }
    for (std::size_t k = 0; k < sent.size(); ++k) {
        Result<Saved>& given = answers[sent[k]];
        const auto found = rowOf.find(keys[k]);
        const std::string word = found == rowOf.end() ? "later" : rows->Text(found->second, 1);
        if (word == "later") {
            given = Status::Fail(Failure::Unavailable,
                                 pg::Sentence(pg::ServerRefused(kCardHeld), pg::kNotSaved));
            continue;
        }
        if (word == "failed") {
            pg::LogTrouble("数据库没有收下离线时记下的一笔加分", rows->Text(found->second, 2));
            given =
                Status::Fail(Failure::NotSaved, pg::Sentence(pg::ServerRefused(""), pg::kNotSaved));
            continue;
        }
        const std::optional<ChangeAnswer> said = AnswerNamed(word);
        if (!said) {
            given =
                Status::Fail(Failure::NotSaved, "数据库的回答看不懂：" + word + "，请更新 Keppora");
        } else if (Status refused = RefusalFor(*said, ChangeOperation::Addition); !refused.ok()) {
            given = refused;
        } else {
            Saved saved;
            saved.total = rows->Text(found->second, 2);
            given = saved;
        }
    }
    return answers;
}

Result<std::unique_ptr<MemberFinder>> PgStore::OpenMemberSearch() {
    if (Status ready = Ready(connection_.StatementDeadline()); !ready.ok()) {
        return ready;
    }
    return std::unique_ptr<MemberFinder>(std::make_unique<PgMemberFinder>(*this));
}

Result<MemberMatches> PgStore::FindMembers(std::string_view typed, std::size_t limit,
                                           std::size_t counted) {
    // Text GBK cannot hold, or that is no text, is in no member's items: nothing to ask. (A NUL
    // could not be sent either.)
    if (!EncodeGbk(typed).ok() || typed.find('\0') != std::string_view::npos) {
        return MemberMatches{};
    }
    const Result<pg::Rows> rows = Query(
        "SELECT card, name, phone, total, more, beyond FROM keppora_find_members($1, "
        "$2::integer, $3::integer)",
        {std::string(typed), std::to_string(limit), std::to_string(counted)});
    if (!rows.ok()) {
        return rows.status();
    }
    return pg::MatchesOf(*rows);
}

Result<ShopReport> PgStore::ReadReport(std::chrono::year_month_day today) {
    return Report(today, std::nullopt);
}

Result<ShopReport> PgStore::ReadReportOfShop(std::chrono::year_month_day today,
                                             const std::string& shop) {
    return Report(today, shop);
}

Result<std::vector<std::string>> PgStore::ListShops() {
    // The shops counters sell for, and those members joined at (a counter may have moved since).
    const Result<pg::Rows> rows = Query(
        "SELECT shop FROM keppora_counter_shop UNION "
        "SELECT DISTINCT shop FROM keppora_member WHERE shop IS NOT NULL ORDER BY 1",
        {});
    if (!rows.ok()) {
        return rows.status();
    }
    std::vector<std::string> shops;
    for (int row = 0; row < rows->count(); ++row) {
        shops.push_back(rows->Text(row, 0));
    }
    return shops;
}

Result<ShopReport> PgStore::Report(std::chrono::year_month_day today,
                                   const std::optional<std::string>& shop) {
    if (Status ready = Ready(connection_.StatementDeadline()); !ready.ok()) {
        return ready;
    }
    const Result<MemberTable> members = pg::ReadMemberTable(connection_, shop);
    if (!members.ok()) {
        return members.status();
    }
    const std::chrono::sys_days last(today);
    const std::chrono::sys_days first = last - std::chrono::days(kReportDays - 1);
    // The ledger is summed on the server: only the counts and the days' sums come back.
    // Days travel as counts of days since 1970-01-01, as sys_days counts them.
    const Result<pg::Rows> ledger = connection_.Query(
        "SELECT NULL::integer, count(ledger_points), count(*) - count(ledger_points) "
        "FROM keppora_entry WHERE in_ledger AND ($3::text IS NULL OR shop = $3) "
        "UNION ALL "
        "SELECT made::date - date '1970-01-01', sum(ledger_points), 0 FROM keppora_entry "
        "WHERE in_ledger AND ($3::text IS NULL OR shop = $3) "
        "AND made::date BETWEEN date '1970-01-01' + $1::integer "
        "AND date '1970-01-01' + $2::integer GROUP BY made::date ORDER BY 1 NULLS FIRST",
        {std::to_string(first.time_since_epoch().count()),
         std::to_string(last.time_since_epoch().count()), shop});
    if (!ledger.ok()) {
        return ledger.status();
    }
    ShopReport report = ReportOnMembers(*members, today);
    report.ledgerExists = true;
    report.ledgerEntries = static_cast<std::size_t>(std::stoll(ledger->Text(0, 1)));
    report.unreadableLines = static_cast<std::size_t>(std::stoll(ledger->Text(0, 2)));
    for (int row = 1; row < ledger->count(); ++row) {
        const auto index = ToInteger(ledger->Text(row, 0)).value - first.time_since_epoch().count();
        if (index >= 0 && index < kReportDays) {
            report.days[static_cast<std::size_t>(index)].points = std::stoll(ledger->Text(row, 1));
        }
    }
    return report;
}

Result<Exported> PgStore::Export(ExportKind kind, const std::string& path, bool replace) {
    if (Status ready = Ready(connection_.StatementDeadline()); !ready.ok()) {
        return ready;
    }
    if (kind == ExportKind::Members) {
        const Result<MemberTable> members = pg::ReadMemberTable(connection_);
        if (!members.ok()) {
            return members.status();
        }
        return ExportMembers(*members, path, replace);
    }
    return ExportLedger(pg::LedgerQueryRows(connection_, std::nullopt), path, replace);
}

Result<bool> PgStore::HasPassword() {
    const Result<pg::Rows> rows = Query("SELECT keppora_has_password()", {});
    if (!rows.ok()) {
        return rows.status();
    }
    return rows->Text(0, 0) == "t";
}

Result<bool> PgStore::PasswordMatches(std::string_view typed) {
    // No password holds a NUL, which libpq could not send whole anyway.
    if (typed.empty() || typed.find('\0') != std::string_view::npos) {
        return false;
    }
    // The server counts wrong passwords per login and across the chain, and stops checking for
    // a while after too many. It answers right or wrong only once the check is committed, so that
    // a check is counted whether or not anyone learns its answer: two statements, within one
    // statement's deadline.
    const pg::Deadline until = connection_.StatementDeadline();
    if (Status ready = Ready(until); !ready.ok()) {
        return ready;
    }
    const Result<pg::Rows> tried = connection_.Query(
        "SELECT answer, wait_seconds, whose, attempt FROM keppora_try_password($1)",
        {std::string(typed)}, until);
    if (!tried.ok()) {
        return tried.status();
    }
    const std::string answer = tried->Text(0, 0);
    if (answer == "wait") {
        return Status::Fail(
            Failure::Unavailable,
            (tried->Text(0, 2) == "login"
                 ? "这台收银台输错管理密码的次数太多，为了防止有人猜密码，暂时不能登录"
                 : "各个收银台一起输错管理密码的次数太多，为了防止有人猜密码，"
                   "暂时都不能登录") +
                std::string("：请 ") + tried->Text(0, 1) + " 秒后再试。");
    }
    if (answer == "busy") {
        return Status::Fail(Failure::Unavailable,
                            "这台收银台正在另一个窗口验证管理密码，请稍后再试。");
    }
    if (answer != "checked") {
        return Status::Fail("数据库的回答看不懂：" + answer + "，请更新 Keppora");
    }
    const Result<pg::Rows> told =
        connection_.Query("SELECT keppora_password_answer($1::bigint)", {tried->Text(0, 3)}, until);
    if (!told.ok()) {
        return told.status();
    }
    if (told->Text(0, 0) != "right" && told->Text(0, 0) != "wrong") {
        return Status::Fail("数据库没有记下这次验证，请再试一次。");
    }
    return told->Text(0, 0) == "right";
}

Result<std::optional<PasswordStamp>> PgStore::ReadPasswordStamp() {
    const Result<pg::Rows> rows =
        Query("SELECT stamp, failures_allowed, pause_seconds FROM keppora_password_stamp()", {});
    if (!rows.ok()) {
        return rows.status();
    }
    if (rows->count() != 1) {
        return Status::Fail("数据库里的密码设置不完整");
    }
    PasswordStamp stamp;
    stamp.stamp = rows->Text(0, 0);
    stamp.failuresAllowed = static_cast<int>(ToInteger(rows->Text(0, 1)).value);
    stamp.pauseSeconds = static_cast<int>(ToInteger(rows->Text(0, 2)).value);
    return std::optional<PasswordStamp>(stamp);
}

Status PgStore::SetFirstPassword(std::string_view password) {
    if (password.empty()) {
        return Status::Fail(std::string(kEmptyPasswordMessage));
    }
    if (PasswordTooLong(password)) {
        return Status::Fail(Failure::Refused, std::string(kPasswordTooLongMessage));
    }
    if (const GbkEncoding bytes = EncodeGbk(password); !bytes.ok()) {
        return CannotStore(bytes);
    }
    const Result<pg::Rows> rows =
        Query("SELECT keppora_set_first_password($1)", {std::string(password)});
    if (!rows.ok()) {
        return rows.status();
    }
    if (rows->Text(0, 0) != "t") {
        return Status::Fail("数据库里已经有管理密码了，请重新打开程序登录");
    }
    return Status::Ok();
}

}  // namespace keppora
