#pragma once

#include <QLabel>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "app/type_ahead.h"
#include "platform/status.h"
#include "store/store.h"

namespace keppora::app {

// The store as the windows use it: each call runs on a worker thread while the window's thread
// goes on turning its events, so the windows repaint and the clock ticks however long
// the store waits (a database's waits are bounded, waits.h; a member file's lock has its
// patience). Meanwhile what the cashier types is kept for when the operation has returned, and
// no click reaches a window, so nothing is sent twice (TypeAhead); a call that takes longer
// than kBusyLineDelay says what it waits for in a status line until it ends. For the caller
// each call is as synchronous as the store's own.
class WaitingStore final : public Store {
  public:
    static constexpr std::chrono::milliseconds kBusyLineDelay{300};

    // The status line of the window in front when the busy line is due.
    using StatusLineFinder = std::function<QLabel*()>;

    WaitingStore(std::unique_ptr<Store> store, StatusLineFinder statusLine,
                 TypeAhead::Teller tellNotTaken = {});
    ~WaitingStore() override;

    // Whether a call is running: its busy line may have the status line.
    bool Waiting() const { return waiting_; }

    // Runs a call on the worker thread the same way: the store's own calls, and those on
    // what the store owns (the offline counter's list).
    template <typename Call>
    auto Run(std::string_view busyText, Call call) -> decltype(call()) {
        if (waiting_) {
            // Input is held while a call runs, so only a timer could come here; it must not run
            // two calls on the store at once.
            return Status::Fail("上一个操作还没有做完，请稍候");
        }
        if (store_ == nullptr) {
            return Status::Fail("程序正在关闭");
        }
        std::optional<decltype(call())> answer;
        RunOnWorker(busyText, [&] { answer.emplace(call()); });
        return std::move(*answer);
    }

    // Starts a call on the worker thread after those started before it, and returns at once:
    // for a window that goes on while the store works (查找会员 as the cashier types). The call
    // must not touch a window; it hands its answer back itself.
    void RunAside(std::function<void()> call);

    // Ends the store on its own thread, saying `busyText` should that take a while (a database
    // counter ends the batch it is sending); every call after it fails.
    void Close(std::string_view busyText);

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
    // Runs `call` on the worker thread and turns the window's events until it has returned.
    void RunOnWorker(std::string_view busyText, const std::function<void()>& call);

    std::unique_ptr<Store> store_;
    StatusLineFinder statusLine_;
    TypeAhead typeAhead_;
    // One thread that never expires: the store always runs on the same thread.
    QThreadPool worker_;
    bool waiting_ = false;
};

}  // namespace keppora::app
