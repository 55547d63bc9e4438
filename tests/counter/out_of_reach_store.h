#pragma once

// A store that cannot reach its server, answering as a counter that keeps additions does: a
// look-up gives the card as last seen here, an addition is kept, and everything else is refused
// as out of reach.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace keppora::testing {

class OutOfReachStore final : public Store {
  public:
    // What LookUp answers for a card: its items as last seen, and when; a card not here is
    // answered with its number alone.
    std::map<std::string, CardRecord, std::less<>> seen;
    DateTime neverSeenTime{2026, 12, 13, 9, 0, 0};
    // Every AddPoints call, and what it answers.
    std::vector<PointsEntry> added;
    Result<Saved> addAnswer = Kept();
    int redemptions = 0;

    static Saved Kept() {
        Saved kept;
        kept.kept = true;
        return kept;
    }
    static Status Unreachable() {
        return Status::Fail(Failure::Unavailable, "无法连接数据库：连接超时");
    }

    std::string Describe() const override { return "数据库 shop"; }
    Status Recover() override { return Status::Ok(); }
    Result<CardRecord> LookUp(std::string_view card) override {
        if (auto found = seen.find(card); found != seen.end()) {
            return found->second;
        }
        CardRecord record;
        record.lastSeen = neverSeenTime;
        return record;
    }
    Result<std::string> ReadHistory(std::string_view) override { return Unreachable(); }
    Result<Saved> AddPoints(const PointsEntry& entry) override {
        added.push_back(entry);
        return addAnswer;
    }
    Result<Saved> RedeemPoints(const PointsEntry&) override {
        ++redemptions;
        return Unreachable();
    }
    Result<Saved> TakeBack(const TakeBackEntry&) override { return Unreachable(); }
    Result<Saved> Enrol(const Enrolment&) override { return Unreachable(); }
    Result<std::vector<Result<Saved>>> AddKeptPoints(const std::vector<PointsEntry>&) override {
        return Unreachable();
    }
    Result<std::unique_ptr<MemberFinder>> OpenMemberSearch() override { return Unreachable(); }
    Result<ShopReport> ReadReport(std::chrono::year_month_day) override { return Unreachable(); }
    Result<std::vector<std::string>> ListShops() override { return Unreachable(); }
    Result<ShopReport> ReadReportOfShop(std::chrono::year_month_day, const std::string&) override {
        return Unreachable();
    }
    Result<Exported> Export(ExportKind, const std::string&, bool) override { return Unreachable(); }
    Result<bool> HasPassword() override { return true; }
    Result<bool> PasswordMatches(std::string_view) override { return Unreachable(); }
    Status SetFirstPassword(std::string_view) override { return Unreachable(); }
};

}  // namespace keppora::testing
