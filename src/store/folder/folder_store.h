#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/clock.h"
#include "store/change_answers.h"
#include "store/folder/folder_change.h"
#include "store/store.h"

namespace keppora {

// The store as a data folder of GBK files: the member file vip.ini, one history file per card
// and the ledger 账目明细.txt, read and written byte for byte as a shop's existing files are.
class FolderStore final : public Store {
  public:
    struct Options {
        std::chrono::milliseconds lockPatience = kLockPatience;
        std::function<DateTime()> clock = CurrentTime;  // tells the day of the daily backup
    };

    explicit FolderStore(const std::string& dataFolder) : FolderStore(dataFolder, Options()) {}
    FolderStore(const std::string& dataFolder, Options options);

    const StorePaths& paths() const { return folder_.paths; }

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
    Result<std::unique_ptr<MemberFinder>> OpenMemberSearch() override;
    Result<ShopReport> ReadReport(std::chrono::year_month_day today) override;
    Result<std::vector<std::string>> ListShops() override;
    Result<ShopReport> ReadReportOfShop(std::chrono::year_month_day today,
                                        const std::string& shop) override;
    Result<Exported> Export(ExportKind kind, const std::string& path, bool replace) override;
    Result<bool> HasPassword() override;
    Result<bool> PasswordMatches(std::string_view typed) override;
    Status SetFirstPassword(std::string_view password) override;

  private:
    // A change of points made in this run: a change sent again with its key is answered as
    // stored, and an entry is taken back by its key.
    struct MadeEntry {
        std::string card;
        EntryKind kind = EntryKind::Addition;
        std::int32_t points = 0;  // the added points or the redeemed cost, as typed
        std::int32_t change = 0;  // what it did to the balance
        std::string totalAfter;
        bool takenBack = false;
    };

    [[nodiscard]] Result<Saved> ChangePoints(const PointsEntry& entry, ChangeOperation operation);
    // Whether the store knows the card: a member, or a history file.
    [[nodiscard]] bool Knows(const MemberFile& members, const std::string& card) const;
    void Remember(const std::string& key, MadeEntry made);

    FolderContext folder_;
    std::unordered_map<std::string, MadeEntry> made_;             // by key
    std::unordered_map<std::string, std::string> lastKeyOfCard_;  // the card's last change here
    std::unordered_map<std::string, std::string> enrolled_;       // key, opening total
};

}  // namespace keppora
