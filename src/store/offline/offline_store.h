#pragma once

// A counter on a database that goes on selling while its server is out of reach. It wraps the
// online store and answers as it does while the server is reached; once an operation finds the
// server out of reach, the store is offline and later operations do not wait for the server
// again, until its sender finds the link back:
// - an addition is kept on this computer (queue_log.h) with its key, and answered as kept; one
//   sent whose answer was lost is kept the same way, in doubt, and settled by its key later;
// - a look-up shows the card as this counter last saw it (seen_cards.h), or its number alone;
// - a redemption, a take-back or an enrolment is refused, since the card's balance, or whether
//   the card is taken, cannot be checked; so are the search, the figures and the exports;
// - the administrator password is checked against the hash kept at the last sign-in with the
//   server reached (sign_in_hash.h), and wrong ones are counted as the server counts them.
// An addition kept here is a positive whole number: points are taken off only where the server
// checks the balance.
// The sender, a thread of its own with a store of its own (its own connection), wakes every few
// seconds and at once when an addition is kept: it probes the server while offline (asking for
// the password's stamp, which it also asks once a minute while online, and which drops the kept
// hash when the password changed), and sends the queue in the order it was kept, in batches
// (Store::AddKeptPoints, one round trip each), each addition with its key and no total seen, so
// that one the server has already is never stored twice. A batch the server refuses as a whole
// is halved until the addition to blame is found, which is then listed as refused. Another copy
// of the program sending the same queue keeps this one from it.
//
// Store calls come from one thread at a time, as for every store; State, Refused and Dismiss may
// come from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "store/offline/offline_state.h"
#include "store/offline/queue_log.h"
#include "store/offline/seen_cards.h"
#include "store/store.h"

namespace keppora {

class OfflineStore final : public Store, public OfflineCounter {
  public:
    // `makeSender` makes the sender's own store, on the sender's thread; `counterFolder` holds
    // the queue, the cards last seen and the sign-in hash, and is made 0700 by the caller.
    OfflineStore(std::unique_ptr<Store> online, std::function<std::unique_ptr<Store>()> makeSender,
                 std::string counterFolder);
    ~OfflineStore() override;
    OfflineStore(const OfflineStore&) = delete;
    OfflineStore& operator=(const OfflineStore&) = delete;

    // Wakes the sender and waits, at most `bound`, until a whole round of it begun after this
    // call has ended; false when the bound came first. For tests and benchmarks, which then
    // look at the queue and the server.
    [[nodiscard]] bool RunSenderRound(std::chrono::milliseconds bound);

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

    OfflineState State() const override;
    Result<std::vector<RefusedAddition>> Refused() const override;
    Status Dismiss(const std::string& key) override;

  private:
    // Calls the online store unless offline; an answer that finds the server out of reach
    // makes the store offline. Nothing when offline, or when it just became so.
    template <typename Call>
    auto Online(Call call) -> std::optional<decltype(call())>;
    void GoOffline() { offline_ = true; }

    [[nodiscard]] Result<Saved> Keep(const PointsEntry& entry, bool inDoubt);
    void NoteSeen(std::string_view card, const Member& member);
    // After a right password with the server reached: its hash is kept, with the server's stamp.
    void KeepSignInOf(std::string_view password);
    // The server's stamp of the password: the kept hash is dropped when it changed.
    void CompareSignIn(const PasswordStamp& stamp);
    // The sender's question to the server: the password's stamp. Out of reach, or not.
    bool Probe();
    // The queue's counts for State, read under queueMutex_.
    void Count();

    void WakeSender();
    bool Stopping();
    void SenderLoop();
    void SendRound();
    // Sends one batch and writes down its answers; false when the round is to end there. A batch
    // refused as a whole is sent again in halves.
    bool SendBatch(const std::vector<KeptAddition>& batch);

    std::unique_ptr<Store> online_;
    std::function<std::unique_ptr<Store>()> makeSender_;
    std::string folderPath_;
    Status opened_ = Status::Ok();  // why the counter's own files could not be opened
    std::optional<Folder> folder_;
    std::optional<SeenCards> seen_;  // the store calls' thread only

    mutable std::mutex queueMutex_;
    mutable std::optional<QueueLog> queue_;

    std::atomic<bool> offline_ = false;
    std::atomic<std::size_t> waiting_ = 0;
    std::atomic<std::size_t> refused_ = 0;
    std::atomic<std::size_t> stuck_ = 0;
    std::mutex signInMutex_;  // the kept hash: read, compared and written by either thread

    std::unique_ptr<Store> sender_;  // the sender's thread only, as the next three
    // When the password's stamp was last asked for: a start with the server reached signs in
    // with it, which keeps the stamp then.
    std::chrono::steady_clock::time_point stampChecked_ = std::chrono::steady_clock::now();
    std::size_t roundStuck_ = 0;  // additions this round's batches left for a server's fault
    bool roundFaulted_ = false;   // a batch failed for a fault of the server's
    std::mutex senderMutex_;
    std::condition_variable wake_;
    std::condition_variable roundEnded_;
    bool wakeRequested_ = true;  // a first round at once sends what an earlier run left
    bool stopping_ = false;
    std::uint64_t roundsStarted_ = 0;
    std::uint64_t roundsEnded_ = 0;
    std::thread senderThread_;
};

}  // namespace keppora
