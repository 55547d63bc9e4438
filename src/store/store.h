#pragma once

// The store the counter speaks to, in the shop's terms. Every change is one transaction: the
// card's total, its history entry and the ledger entry are all stored or none is, and a change
// computed from a total that is no longer stored is refused inside it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/status.h"
#include "store/member.h"
#include "store/member_finder.h"
#include "store/shop_report.h"

namespace keppora {

// A card as a look-up finds it.
struct CardRecord {
    Member member;
    std::string history;                   // for display; empty when it could not be read
    Status historyRead = Status::Ok();     // why the history could not be read
    Status historyStarted = Status::Ok();  // why a new card's history could not be started
    Status backup = Status::Ok();          // the day's backup, when this look-up made one
    // Set when the store could not be reached: the card as this counter last saw it then (its
    // items only, the history empty), or its number alone (all empty) when it never saw it.
    std::optional<DateTime> lastSeen;
};

enum class EntryKind { Addition, Redemption };

// An addition or a redemption, as the cashier typed it: the store computes the new total from
// what it holds, and refuses what the books cannot hold (a total changed since, a redemption
// beyond the balance, a total out of range).
struct PointsEntry {
    EntryKind kind = EntryKind::Addition;
    std::string card;
    // The stored total the cashier saw, as a look-up or the last change reported it. None only
    // for an addition sent later (kept while the store could not be reached): additions
    // commute, so it applies to whatever total is stored then.
    std::optional<std::string> totalSeen;
    std::string points;  // as typed
    std::string item;    // what was redeemed, as typed; empty for an addition
    DateTime time;
    std::string key;  // made by the counter, unique to this change
};

// Taking back an addition or a redemption, named by its key: the card's total goes back to what
// it was before it. Only the card's last entry can be taken back, and only once.
struct TakeBackEntry {
    std::string card;
    std::string entryKey;   // of the entry taken back
    std::string totalSeen;  // the stored total the cashier saw
    DateTime time;
    std::string key;
};

struct Enrolment {
    std::string card;
    std::string name;
    std::string phone;
    std::string openingPoints;  // as typed: empty or a whole number
    std::string remark;         // may hold several lines on a data folder; one on a database
    std::string key;
};

// What a change left stored.
struct Saved {
    std::string total;              // the card's stored total now; empty when `kept`
    Status records = Status::Ok();  // Failure::PartlySaved when a record could not be stored
    Status backup = Status::Ok();   // the day's backup, when this change made one
    // An addition kept on this computer, the store being out of reach (or not saying whether it
    // took it): it is added when the store is reached, once, by its key. The total is not known.
    bool kept = false;
};

inline constexpr std::string_view kEmptyPasswordMessage = "管理密码不能为空";

// What a counter that may have to sign in while its store is out of reach keeps of the
// administrator password besides a hash of its own: a stamp that changes whenever the password
// does, and how many wrong passwords the store allows within how many seconds.
struct PasswordStamp {
    std::string stamp;  // empty when no password is set
    int failuresAllowed = 5;
    int pauseSeconds = 60;
};

enum class ExportKind { Members, Ledger };

struct Exported {
    std::size_t rows = 0;        // below the heading
    std::size_t unreadable = 0;  // ledger lines left out
    std::size_t notWhole = 0;    // members whose 积分 is no whole number, written as text
};

class Store {
  public:
    virtual ~Store() = default;

    // Where the store is, for people: a folder's path, or a database's host and name.
    virtual std::string Describe() const = 0;

    // Finishes a change that a crash interrupted, before anything else happens.
    [[nodiscard]] virtual Status Recover() = 0;

    // The card's items and history. A card that passes CheckCardNumber and has no history yet
    // gets the placeholder remark as its history, shown from its next look-up on.
    [[nodiscard]] virtual Result<CardRecord> LookUp(std::string_view card) = 0;

    // The card's history for display, whatever the card: empty when there is none, or when the
    // card number cannot be used. Writes nothing.
    [[nodiscard]] virtual Result<std::string> ReadHistory(std::string_view card) = 0;

    [[nodiscard]] virtual Result<Saved> AddPoints(const PointsEntry& entry) = 0;
    [[nodiscard]] virtual Result<Saved> RedeemPoints(const PointsEntry& entry) = 0;
    [[nodiscard]] virtual Result<Saved> TakeBack(const TakeBackEntry& entry) = 0;
    [[nodiscard]] virtual Result<Saved> Enrol(const Enrolment& enrolment) = 0;

    // Additions kept while the store could not be reached, sent in the order they were made as
    // one batch: each has no total seen and applies to whatever total is stored, once by its key
    // (one already stored answers as stored). The answer for each, in order; fails as a whole,
    // storing none, when the batch could not be sent or its answer was lost.
    [[nodiscard]] virtual Result<std::vector<Result<Saved>>> AddKeptPoints(
        const std::vector<PointsEntry>& entries) = 0;

    [[nodiscard]] virtual Result<std::unique_ptr<MemberFinder>> OpenMemberSearch() = 0;

    // The shop's figures as of `today`: of the whole store, a chain's when it keeps one.
    [[nodiscard]] virtual Result<ShopReport> ReadReport(std::chrono::year_month_day today) = 0;

    // The shops a chain's figures are told apart by; none for a store of one shop.
    [[nodiscard]] virtual Result<std::vector<std::string>> ListShops() = 0;

    // One of ListShops' shops' figures: the members who joined there and the points its counters
    // added. Refused by a store of one shop.
    [[nodiscard]] virtual Result<ShopReport> ReadReportOfShop(std::chrono::year_month_day today,
                                                              const std::string& shop) = 0;

    // Writes the members or the ledger as a table to `path`, never into the store itself. A
    // file already at `path` is replaced only when `replace` says so.
    [[nodiscard]] virtual Result<Exported> Export(ExportKind kind, const std::string& path,
                                                  bool replace) = 0;

    // The administrator password: whether one is set, whether the typed text is it (the
    // empty password never is), and setting the first one.
    [[nodiscard]] virtual Result<bool> HasPassword() = 0;
    [[nodiscard]] virtual Result<bool> PasswordMatches(std::string_view typed) = 0;
    [[nodiscard]] virtual Status SetFirstPassword(std::string_view password) = 0;

    // The password's stamp, from a store that keeps the password for many counters (a
    // database), which notes that this counter reached it; nothing from a store that keeps it
    // for one.
    [[nodiscard]] virtual Result<std::optional<PasswordStamp>> ReadPasswordStamp() {
        return std::optional<PasswordStamp>();
    }
};

}  // namespace keppora
