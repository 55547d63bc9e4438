#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/change_answers.h"
#include "store/postgres/pg_connection.h"
#include "store/store.h"

namespace keppora {

// The store as a PostgreSQL database that several counters share. Each change is one call of
// a function on the server, so one round trip and one transaction: the total is compared with
// the one the change was computed from under the card's row lock, and a different total is
// refused as with a data folder. The change's key is stored with it; when the connection
// breaks before the answer arrives, the key tells whether the change was stored.
class PgStore final : public Store {
  public:
    explicit PgStore(std::string conninfo, const pg::Waits& waits = pg::kCounterWaits);

    // Makes the tables in a database that has none.
    [[nodiscard]] Status CreateSchema();

    // Upgrades older tables to this program's: the owner's commands only. A counter's store
    // never does: it checks the tables at its first statement and refuses older ones.
    [[nodiscard]] Status UpgradeSchema();

    // For tests that cut the connection at a chosen moment.
    pg::Connection& connection() { return connection_; }

    std::string Describe() const override;
    Status Recover() override;
    Result<CardRecord> LookUp(std::string_view card) override;
    Result<std::string> ReadHistory(std::string_view card) override;
    Result<Saved> AddPoints(const PointsEntry& entry) override;
    Result<Saved> RedeemPoints(const PointsEntry& entry) override;
    Result<Saved> TakeBack(const TakeBackEntry& entry) override;
    Result<Saved> Enrol(const Enrolment& enrolment) override;
    Result<std::vector<Result<Saved>>> AddKeptPoints(
        const std::vector<PointsEntry>& entries) override;
    // Opens the search without a statement: each keystroke asks the server (FindMembers).
    Result<std::unique_ptr<MemberFinder>> OpenMemberSearch() override;
    // The members the typed text finds, as MemberFinder::Find tells them: one statement, which
    // the server answers from its own index of the members (keppora_find_members).
    [[nodiscard]] Result<MemberMatches> FindMembers(std::string_view typed, std::size_t limit,
                                                    std::size_t counted);
    Result<ShopReport> ReadReport(std::chrono::year_month_day today) override;
    Result<std::vector<std::string>> ListShops() override;
    Result<ShopReport> ReadReportOfShop(std::chrono::year_month_day today,
                                        const std::string& shop) override;
    Result<Exported> Export(ExportKind kind, const std::string& path, bool replace) override;
    Result<bool> HasPassword() override;
    Result<bool> PasswordMatches(std::string_view typed) override;
    Status SetFirstPassword(std::string_view password) override;
    Result<std::optional<PasswordStamp>> ReadPasswordStamp() override;

  private:
    // The figures of the whole chain, or of one shop.
    [[nodiscard]] Result<ShopReport> Report(std::chrono::year_month_day today,
                                            const std::optional<std::string>& shop);
    // The schema is checked once the server is first reached, by `until`: one statement, within
    // the deadline of the call that asks for it.
    [[nodiscard]] Status Ready(pg::Deadline until);
    // A statement, the schema checked first when it is not yet, both within one statement's
    // deadline.
    [[nodiscard]] Result<pg::Rows> Query(std::string_view sql, const pg::Parameters& parameters);
    [[nodiscard]] Result<Saved> ChangePoints(const PointsEntry& entry, ChangeOperation operation);
    // Runs a change's function, which answers in a word and the total it left.
    [[nodiscard]] Result<Saved> RunChange(std::string_view sql, const pg::Parameters& parameters,
                                          const std::string& key, ChangeOperation operation);
    // After the connection broke with a change sent, or its answer did not come in time:
    // whether the change was stored, found within Waits::settle.
    [[nodiscard]] Result<Saved> Settle(const std::string& key, const pg::Words& happened);
    // Within Waits::settle, ends the server process that ran the last statement sent (it may
    // still be running it) and then asks the question; nothing when the server could not be
    // asked in time.
    [[nodiscard]] std::optional<pg::Rows> AskOnceEnded(std::string_view question,
                                                       const pg::Parameters& parameters);

    pg::Connection connection_;
    bool schemaReady_ = false;
};

}  // namespace keppora
