#pragma once

#include <QLabel>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "store/store.h"

namespace keppora::app {

// The store as the windows use it: each call runs on a worker thread while the window's thread
// goes on turning its events, so the windows repaint and the clock ticks however long
// the store waits (a database's waits are bounded, waits.h; a member file's lock has its
// patience). Meanwhile no key or click reaches a window (InputHold), so nothing is sent twice,
// and a call that takes longer than kBusyLineDelay says what it waits for in a status line
// until it ends. For the caller each call is as synchronous as the store's own.
class WaitingStore final : public Store {
  public:
    static constexpr std::chrono::milliseconds kBusyLineDelay{300};

    // The status line of the window in front when the busy line is due.
    using StatusLineFinder = std::function<QLabel*()>;

    WaitingStore(std::unique_ptr<Store> store, StatusLineFinder statusLine);
    ~WaitingStore() override;

    // Whether a call is running: its busy line may have the status line.
    bool Waiting() const { return waiting_; }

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
    template <typename Call>
    auto Wait(std::string_view busyText, Call call) -> decltype(call());

    std::unique_ptr<Store> store_;
    StatusLineFinder statusLine_;
    // One thread that never expires: the store always runs on the same thread.
    QThreadPool worker_;
    bool waiting_ = false;
};

}  // namespace keppora::app
