/*
 * Wraps another store and sends every Store call except Describe through Slowly, which sleeps for
 * the current delay and then polls ready every 2 ms until it returns true before running the call
 * on the calling thread. The delay is atomic, so a test can change it between calls while the
 * store's thread reads it. The destructor waits once more before inner_ is released.
 */
#pragma once

// A store that answers as one far away does: each call, and the store's end, takes `delay`, and
// none of them ends before `ready` says so, so that what a test types or clicks meanwhile comes
// while the program waits, however slow the machine.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "store/store.h"

namespace keppora::testing {

class SlowStore final : public Store {
  public:
    // Takes ownership of inner; callTime is only the starting delay, which a test may change
    // later.
    SlowStore(std::unique_ptr<Store> inner, std::chrono::milliseconds callTime)
        : delay(callTime), inner_(std::move(inner)) {}
    // The body runs before members are destroyed, so this wait comes before inner_ is released and
    // a test's ready can hold back the store's end too.
    ~SlowStore() override { Wait(); }

    // Read anew at each wait, so a change counts from the next call on; zero skips the sleep but
    // not the ready check.
    std::atomic<std::chrono::milliseconds> delay;
    // Set before the calls; read on the store's thread, so it reads atomics only. Always ready
    // unless set.
    std::function<bool()> ready;

    // Not slowed: it runs at once on any thread.
    std::string Describe() const override { return inner_->Describe(); }
    Status Recover() override {
        return Slowly([&] { return inner_->Recover(); });
    }
    Result<CardRecord> LookUp(std::string_view card) override {
        return Slowly([&] { return inner_->LookUp(card); });
    }
    Result<std::string> ReadHistory(std::string_view card) override {
        return Slowly([&] { return inner_->ReadHistory(card); });
    }
    Result<Saved> AddPoints(const PointsEntry& entry) override {
        return Slowly([&] { return inner_->AddPoints(entry); });
    }
    Result<Saved> RedeemPoints(const PointsEntry& entry) override {
        return Slowly([&] { return inner_->RedeemPoints(entry); });
    }
    Result<Saved> TakeBack(const TakeBackEntry& entry) override {
        return Slowly([&] { return inner_->TakeBack(entry); });
    }
    Result<Saved> Enrol(const Enrolment& enrolment) override {
        return Slowly([&] { return inner_->Enrol(enrolment); });
    }
    Result<std::vector<Result<Saved>>> AddKeptPoints(
        const std::vector<PointsEntry>& entries) override {
        return Slowly([&] { return inner_->AddKeptPoints(entries); });
    }
    Result<std::unique_ptr<MemberFinder>> OpenMemberSearch() override {
        return Slowly([&] { return inner_->OpenMemberSearch(); });
    }
    Result<ShopReport> ReadReport(std::chrono::year_month_day today) override {
        return Slowly([&] { return inner_->ReadReport(today); });
    }
    Result<std::vector<std::string>> ListShops() override {
        return Slowly([&] { return inner_->ListShops(); });
    }
    Result<ShopReport> ReadReportOfShop(std::chrono::year_month_day today,
                                        const std::string& shop) override {
        return Slowly([&] { return inner_->ReadReportOfShop(today, shop); });
    }
    Result<Exported> Export(ExportKind kind, const std::string& path, bool replace) override {
        return Slowly([&] { return inner_->Export(kind, path, replace); });
    }
    Result<bool> HasPassword() override {
        return Slowly([&] { return inner_->HasPassword(); });
    }
    Result<bool> PasswordMatches(std::string_view typed) override {
        return Slowly([&] { return inner_->PasswordMatches(typed); });
    }
    Status SetFirstPassword(std::string_view password) override {
        return Slowly([&] { return inner_->SetFirstPassword(password); });
    }

  private:
    void Wait() const {
        std::this_thread::sleep_for(delay.load());
        // An empty function counts as ready. The 2 ms poll lets a call end up to about 2 ms after
        // ready turns true.
        while (ready && !ready()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    template <typename Call>
    auto Slowly(Call call) -> decltype(call()) {
        Wait();
        return call();
    }

    std::unique_ptr<Store> inner_;
};

}  // namespace keppora::testing
