#include "store/offline/offline_store.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/change_key.h"
#include "platform/numbers.h"
#include "store/change_answers.h"
#include "store/change_checks.h"
#include "store/offline/sign_in_hash.h"
#include "store/out_of_reach.h"

namespace keppora {
namespace {

// How often the sender wakes by itself: to probe the server while offline, to send what another
// copy kept.
constexpr std::chrono::seconds kSenderPause{3};

// Kept additions sent in one round trip: a batch runs well within the server's limit on a
// statement, even when one card of it waits for another counter's change.
constexpr std::size_t kBatch = 250;

// How often the sender asks the server for the password's stamp while online, so that a hash
// kept of a password changed since is dropped before the link goes down.
constexpr std::chrono::minutes kStampCheckEvery{1};

constexpr std::string_view kOfflineRedemption =
    "无法连接数据库：离线时不能兑换积分，因为核对不了这张卡现在的积分（别的门店可能刚刚用过）。"
    "这次操作没有保存。请连上数据库后再兑换。";
constexpr std::string_view kOfflineTakeBack =
    "无法连接数据库：离线时不能撤销，因为核对不了这张卡现在的积分。这次操作没有保存。"
    "请连上数据库后再撤销。";
constexpr std::string_view kOfflineEnrolment =
    "无法连接数据库：离线时不能开卡，因为核对不了这张卡是不是已经在别的门店开过。"
    "这次操作没有保存。请连上数据库后再开卡。";
constexpr std::string_view kOfflineReading =
    "无法连接数据库：现在离线，这件事要等连上数据库以后才能做。请稍后再试。";
constexpr std::string_view kNeverSignedIn =
    "无法连接数据库：这台电脑还没有在连上数据库的时候登录过，或者管理密码后来改过了，"
    "所以离线时不能登录。请连上数据库后再登录。";
constexpr std::string_view kOlderSignIn =
    "无法连接数据库：这台电脑保存的离线登录资料用的是已经不再使用的格式，"
    "所以离线时不能登录。请连上数据库后登录一次。";
constexpr std::string_view kOfflineNotPositive =
    "无法连接数据库：离线时只能加正数的积分。扣积分要在连上数据库、能核对这张卡现在的积分时"
    "才能做。这次操作没有保存。";

Status Offline(std::string_view words) {
    return Status::Fail(Failure::Unavailable, std::string(words));
}

// For the administrator: what went wrong in the background, on standard error.
void Tell(std::string_view what, std::string_view reason) {
    std::fprintf(stderr, "keppora：%.*s：%.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(reason.size()), reason.data());
    std::fflush(stderr);
}

// What an answer came to, whether it carries a value or not.
const Status& StatusOf(const Status& status) {
    return status;
}
template <typename T>
const Status& StatusOf(const Result<T>& result) {
    return result.status();
}

// An answer for one kept addition that says to send it again later rather than to list it as
// refused: the server did not take it this time, for no reason of its own.
bool SendAgainLater(Failure kind) {
    return kind == Failure::Unavailable || kind == Failure::InDoubt || kind == Failure::NotSaved ||
           kind == Failure::Failed;
}

}  // namespace

OfflineStore::OfflineStore(std::unique_ptr<Store> online,
                           std::function<std::unique_ptr<Store>()> makeSender,
                           std::string counterFolder)
    : online_(std::move(online)),
      makeSender_(std::move(makeSender)),
      folderPath_(std::move(counterFolder)) {
    Result<Folder> folder = Folder::Open(folderPath_);
    Result<QueueLog> queue =
        folder.ok() ? QueueLog::Open(folderPath_) : Result<QueueLog>(folder.status());
    Result<SeenCards> seen =
        folder.ok() ? SeenCards::Open(folderPath_) : Result<SeenCards>(folder.status());
    if (!queue.ok()) {
        opened_ = Status::Fail("无法打开本机的离线记录：" + queue.reason());
    }
    if (folder.ok()) {
        folder_.emplace(std::move(folder).value());
    }
    if (queue.ok()) {
        queue_.emplace(std::move(queue).value());
        Count();
    }
    if (seen.ok()) {
        seen_.emplace(std::move(seen).value());
    }
    senderThread_ = std::thread([this] { SenderLoop(); });
}

OfflineStore::~OfflineStore() {
    {
        std::lock_guard lock(senderMutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    senderThread_.join();
}

template <typename Call>
auto OfflineStore::Online(Call call) -> std::optional<decltype(call())> {
    if (offline_) {
        return std::nullopt;
    }
    auto answer = call();
    if (OutOfReach(StatusOf(answer))) {
        GoOffline();
    }
    return answer;
}

std::string OfflineStore::Describe() const {
    return online_->Describe();
}

Status OfflineStore::Recover() {
    if (!opened_.ok()) {
        return opened_;
    }
    Status ready = online_->Recover();
    if (OutOfReach(ready)) {
        GoOffline();
    }
    return ready;
}

Result<CardRecord> OfflineStore::LookUp(std::string_view card) {
    if (auto found = Online([&] { return online_->LookUp(card); });
        found && !OutOfReach(found->status())) {
        if (found->ok()) {
            NoteSeen(card, (*found)->member);
        }
        return std::move(*found);
    }
    if (Status usable = UsableCard(card); !usable.ok()) {
        return usable;
    }
    // Never seen here: the number alone, and a time of all zeros.
    CardRecord record;
    record.lastSeen = DateTime{};
    if (seen_) {
        if (const std::optional<SeenCard> seen = seen_->Find(card)) {
            record.member = seen->member;
            record.lastSeen = seen->seen;
        }
    }
    return record;
}

void OfflineStore::NoteSeen(std::string_view card, const Member& member) {
    if (seen_) {
        (void)seen_->Note(card, {member, CurrentTime()});  // a cache: a failure loses nothing
    }
}

Result<std::string> OfflineStore::ReadHistory(std::string_view card) {
    if (auto history = Online([&] { return online_->ReadHistory(card); })) {
        return std::move(*history);
    }
    return Offline(kOfflineReading);
}

Result<Saved> OfflineStore::AddPoints(const PointsEntry& entry) {
    if (auto saved = Online([&] { return online_->AddPoints(entry); })) {
        if (saved->ok()) {
            if (seen_) {
                if (std::optional<SeenCard> seen = seen_->Find(entry.card)) {
                    seen->member.points = (*saved)->total;
                    NoteSeen(entry.card, seen->member);
                }
            }
            return std::move(*saved);
        }
        if (saved->kind() == Failure::InDoubt) {
            // Sent, and its answer lost with the link: kept in doubt, and settled by its key
            // once the server is reached. When it cannot even be kept, the cashier is told that
            // it is not known.
            GoOffline();
            Result<Saved> kept = Keep(entry, /*inDoubt=*/true);
            return kept.ok() ? kept : std::move(*saved);
        }
        if (!OutOfReach(saved->status())) {
            return std::move(*saved);
        }
    }
    return Keep(entry, /*inDoubt=*/false);
}

Result<Saved> OfflineStore::Keep(const PointsEntry& entry, bool inDoubt) {
    // What the server would refuse in any case is refused now, not listed later.
    if (Status usable = UsableCard(entry.card); !usable.ok()) {
        return usable;
    }
    if (Status storable = StorableTexts({entry.points}); !storable.ok()) {
        return storable;
    }
    const ParsedInteger points = ToInteger(entry.points);
    if (!points.whole()) {
        return RefusalFor(ChangeAnswer::BadPoints, ChangeOperation::Addition);
    }
    if (points.value <= 0) {
        return Status::Fail(Failure::Refused, std::string(kOfflineNotPositive));
    }
    const KeptAddition addition{entry.key.empty() ? NewChangeKey() : entry.key, entry.card,
                                entry.points, entry.time, inDoubt};
    Status kept = opened_;
    if (kept.ok()) {
        std::lock_guard lock(queueMutex_);
        kept = queue_->Keep(addition);
        Count();
    }
    if (!kept.ok()) {
        return Status::Fail(Failure::NotSaved, std::string(kCannotConnect) +
                                                   "本机也没能记下这一笔（" + kept.reason() +
                                                   "）。这次操作没有保存。请稍后再试。");
    }
    WakeSender();
    Saved saved;
    saved.kept = true;
    return saved;
}

Result<Saved> OfflineStore::RedeemPoints(const PointsEntry& entry) {
    if (auto saved = Online([&] { return online_->RedeemPoints(entry); });
        saved && !OutOfReach(saved->status())) {
        return std::move(*saved);
    }
    return Offline(kOfflineRedemption);
}

Result<Saved> OfflineStore::TakeBack(const TakeBackEntry& entry) {
    if (auto saved = Online([&] { return online_->TakeBack(entry); });
        saved && !OutOfReach(saved->status())) {
        return std::move(*saved);
    }
    return Offline(kOfflineTakeBack);
}

Result<Saved> OfflineStore::Enrol(const Enrolment& enrolment) {
    if (auto saved = Online([&] { return online_->Enrol(enrolment); });
        saved && !OutOfReach(saved->status())) {
        if (saved->ok()) {
            NoteSeen(enrolment.card, {enrolment.name, enrolment.phone, (*saved)->total});
        }
        return std::move(*saved);
    }
    return Offline(kOfflineEnrolment);
}

Result<std::vector<Result<Saved>>> OfflineStore::AddKeptPoints(
    const std::vector<PointsEntry>& entries) {
    if (auto answers = Online([&] { return online_->AddKeptPoints(entries); })) {
        return std::move(*answers);
    }
    return Offline(kOfflineReading);
}

Result<std::unique_ptr<MemberFinder>> OfflineStore::OpenMemberSearch() {
    if (auto finder = Online([&] { return online_->OpenMemberSearch(); })) {
        return std::move(*finder);
    }
    return Offline(kOfflineReading);
}

Result<ShopReport> OfflineStore::ReadReport(std::chrono::year_month_day today) {
    if (auto report = Online([&] { return online_->ReadReport(today); })) {
        return std::move(*report);
    }
    return Offline(kOfflineReading);
}

Result<std::vector<std::string>> OfflineStore::ListShops() {
    if (auto shops = Online([&] { return online_->ListShops(); })) {
        return std::move(*shops);
    }
    return Offline(kOfflineReading);
}

Result<ShopReport> OfflineStore::ReadReportOfShop(std::chrono::year_month_day today,
                                                  const std::string& shop) {
    if (auto report = Online([&] { return online_->ReadReportOfShop(today, shop); })) {
        return std::move(*report);
    }
    return Offline(kOfflineReading);
}

Result<Exported> OfflineStore::Export(ExportKind kind, const std::string& path, bool replace) {
    if (auto exported = Online([&] { return online_->Export(kind, path, replace); })) {
        return std::move(*exported);
    }
    return Offline(kOfflineReading);
}

Result<bool> OfflineStore::HasPassword() {
    if (auto has = Online([&] { return online_->HasPassword(); });
        has && !OutOfReach(has->status())) {
        return std::move(*has);
    }
    if (!folder_) {
        return Offline(kNeverSignedIn);
    }
    std::lock_guard lock(signInMutex_);
    const Result<SignInRead> kept = ReadSignIn(*folder_);
    if (kept.ok() && kept->state == SignInRead::State::Kept) {
        return true;
    }
    return Offline(kept.ok() && kept->state == SignInRead::State::Older ? kOlderSignIn
                                                                        : kNeverSignedIn);
}

Result<bool> OfflineStore::PasswordMatches(std::string_view typed) {
    if (auto matches = Online([&] { return online_->PasswordMatches(typed); });
        matches && !OutOfReach(matches->status())) {
        if (matches->ok() && **matches) {
            KeepSignInOf(typed);
        }
        return std::move(*matches);
    }
    if (!folder_) {
        return Offline(kNeverSignedIn);
    }
    std::lock_guard lock(signInMutex_);
    const Result<SignInRead> kept = ReadSignIn(*folder_);
    if (!kept.ok()) {
        return Offline(std::string(kCannotConnect) + "本机保存的离线登录资料读不出来（" +
                       kept.reason() + "）。请连上数据库后再登录。");
    }
    if (kept->state != SignInRead::State::Kept) {
        return Offline(kept->state == SignInRead::State::Older ? kOlderSignIn : kNeverSignedIn);
    }
    // Counted here as the server counts them: pulling the cable gives a guesser no more tries.
    const WallClock::time_point now = WallClock::now();
    const Result<int> wait = SignInWaitSeconds(*folder_, kept->kept.stamp, now);
    if (!wait.ok()) {
        return Offline(std::string(kCannotConnect) + "本机输错密码的记录读不出来（" +
                       wait.reason() + "）。请连上数据库后再登录。");
    }
    if (*wait > 0) {
        return Offline(std::string(kCannotConnect) +
                       "离线时输错管理密码的次数太多，为了防止有人猜密码，暂时不能登录：请 " +
                       std::to_string(*wait) + " 秒后再试。");
    }
    if (SignInHashMatches(kept->kept.hash, typed)) {
        return true;
    }
    if (Status noted = NoteWrongSignIn(*folder_, kept->kept.stamp, now); !noted.ok()) {
        Tell("无法记下离线时输错的管理密码", noted.reason());
    }
    return false;
}

void OfflineStore::KeepSignInOf(std::string_view password) {
    if (!folder_) {
        return;
    }
    const Result<std::optional<PasswordStamp>> stamp = online_->ReadPasswordStamp();
    if (!stamp.ok() || !*stamp) {
        if (!stamp.ok()) {
            Tell("无法保存离线登录用的密码哈希", stamp.reason());
        }
        return;
    }
    std::lock_guard lock(signInMutex_);
    if (Status kept = KeepSignIn(*folder_, password, **stamp); !kept.ok()) {
        Tell("无法保存离线登录用的密码哈希", kept.reason());
    }
    if (Status forgotten = ForgetWrongSignIns(*folder_); !forgotten.ok()) {
        Tell("无法清除离线时输错密码的记录", forgotten.reason());
    }
}

void OfflineStore::CompareSignIn(const PasswordStamp& stamp) {
    if (!folder_) {
        return;
    }
    std::lock_guard lock(signInMutex_);
    const Result<SignInRead> kept = ReadSignIn(*folder_);
    if (!kept.ok() || kept->state != SignInRead::State::Kept ||
        kept->kept.stamp.stamp == stamp.stamp) {
        return;
    }
    // The password changed on the server: the old one no longer signs in here, not even offline.
    if (Status dropped = DropSignIn(*folder_); !dropped.ok()) {
        Tell("管理密码在数据库里改过了，但是无法删除本机保存的旧密码的哈希", dropped.reason());
    }
}

Status OfflineStore::SetFirstPassword(std::string_view password) {
    if (auto set = Online([&] { return online_->SetFirstPassword(password); })) {
        return std::move(*set);
    }
    return Offline(kOfflineReading);
}

OfflineState OfflineStore::State() const {
    return {offline_, waiting_, refused_, stuck_};
}

Result<std::vector<RefusedAddition>> OfflineStore::Refused() const {
    if (!opened_.ok()) {
        return opened_;
    }
    std::lock_guard lock(queueMutex_);
    if (Status read = queue_->Refresh(); !read.ok()) {
        return read;
    }
    return queue_->Refused();
}

Status OfflineStore::Dismiss(const std::string& key) {
    if (!opened_.ok()) {
        return opened_;
    }
    std::lock_guard lock(queueMutex_);
    Status dismissed = queue_->Dismiss(key);
    if (dismissed.ok()) {
        (void)queue_->Compact();  // done with at once when it was the last
    }
    Count();
    return dismissed;
}

void OfflineStore::Count() {
    waiting_ = queue_->waitingCount();
    refused_ = queue_->refusedCount();
    // What no longer waits (sent by another copy of the program, say) is stuck no more.
    stuck_ = std::min<std::size_t>(stuck_, waiting_);
}

void OfflineStore::WakeSender() {
    {
        std::lock_guard lock(senderMutex_);
        wakeRequested_ = true;
    }
    wake_.notify_one();
}

bool OfflineStore::RunSenderRound(std::chrono::milliseconds bound) {
    std::unique_lock lock(senderMutex_);
    const std::uint64_t after = roundsStarted_ + 1;
    wakeRequested_ = true;
    wake_.notify_one();
    return roundEnded_.wait_for(lock, bound, [&] { return roundsEnded_ >= after; });
}

void OfflineStore::SenderLoop() {
    std::unique_lock lock(senderMutex_);
    for (;;) {
        wake_.wait_for(lock, kSenderPause, [this] { return stopping_ || wakeRequested_; });
        if (stopping_) {
            return;
        }
        wakeRequested_ = false;
        ++roundsStarted_;
        lock.unlock();
        SendRound();
        lock.lock();
        ++roundsEnded_;
        roundEnded_.notify_all();
    }
}

// Closing the program ends a round between batches: what is not sent yet waits in the queue.
bool OfflineStore::Stopping() {
    std::lock_guard lock(senderMutex_);
    return stopping_;
}

void OfflineStore::SendRound() {
    if (!opened_.ok()) {
        return;
    }
    if (!sender_ && makeSender_) {
        sender_ = makeSender_();
    }
    if (!sender_) {
        return;
    }
    if (offline_ || std::chrono::steady_clock::now() - stampChecked_ >= kStampCheckEvery) {
        // A cheap statement on the sender's own connection: any answer but out of reach will do.
        if (!Probe()) {
            return;
        }
        offline_ = false;
    }
    std::optional<FileLock> turn;
    std::vector<KeptAddition> waiting;
    {
        std::lock_guard lock(queueMutex_);
        Status read = queue_->Refresh();
        if (read.ok() && queue_->waitingCount() == 0) {
            read = queue_->Compact();
        }
        Count();
        if (!read.ok()) {
            Tell("无法读取本机的离线记录", read.reason());
            return;
        }
        if (queue_->waitingCount() == 0) {
            return;
        }
        // Another copy of the program sending the queue now keeps this one from it; once the
        // turn is taken, the queue is read again, since that copy may have sent some meanwhile.
        Result<std::optional<FileLock>> taken = queue_->TakeSendingTurn();
        if (!taken.ok()) {
            Tell("无法送出离线时记下的加分", taken.reason());
            return;
        }
        if (!*taken) {
            return;
        }
        turn.emplace(std::move(**taken));
        if (read = queue_->Refresh(); !read.ok()) {
            Tell("无法读取本机的离线记录", read.reason());
            return;
        }
        waiting = queue_->Waiting();
        Count();
    }
    roundStuck_ = 0;
    roundFaulted_ = false;
    for (std::size_t from = 0; from < waiting.size() && !Stopping(); from += kBatch) {
        const auto first = waiting.begin() + static_cast<std::ptrdiff_t>(from);
        const auto last =
            waiting.begin() + static_cast<std::ptrdiff_t>(std::min(from + kBatch, waiting.size()));
        if (!SendBatch(std::vector<KeptAddition>(first, last))) {
            break;
        }
    }
    std::lock_guard lock(queueMutex_);
    (void)queue_->Compact();
    Count();
    // What the server would not take for a fault of its own is told on the status line, until a
    // round sends it; a round cut short by a lost link says nothing of it.
    if (!offline_) {
        stuck_ = roundFaulted_ ? queue_->waitingCount() : roundStuck_;
    }
}

bool OfflineStore::Probe() {
    const Result<std::optional<PasswordStamp>> stamp = sender_->ReadPasswordStamp();
    if (OutOfReach(stamp.status())) {
        return false;
    }
    stampChecked_ = std::chrono::steady_clock::now();
    if (stamp.ok() && *stamp) {
        CompareSignIn(**stamp);
    }
    return true;
}

bool OfflineStore::SendBatch(const std::vector<KeptAddition>& batch) {
    std::vector<PointsEntry> entries;
    entries.reserve(batch.size());
    for (const KeptAddition& kept : batch) {
        entries.push_back(
            {EntryKind::Addition, kept.card, std::nullopt, kept.points, {}, kept.time, kept.key});
    }
    const Result<std::vector<Result<Saved>>> answers = sender_->AddKeptPoints(entries);
    std::vector<SentAnswer> written;
    bool all = true;
    if (!answers.ok()) {
        // Nothing is written down: the batch is sent again later, and its keys keep what the
        // server has already from being stored twice.
        if (OutOfReach(answers.status()) || answers.kind() == Failure::InDoubt) {
            GoOffline();
            return false;
        }
        if (answers.kind() != Failure::Refused) {
            Tell("离线时记下的加分没有送出", answers.reason());
            roundFaulted_ = true;
            return false;
        }
        // Refused whole for what it holds: halved until the addition to blame is found, which
        // is listed with the server's words, so that it never holds back the others.
        if (batch.size() > 1) {
            const auto half = batch.begin() + static_cast<std::ptrdiff_t>(batch.size() / 2);
            return SendBatch(std::vector<KeptAddition>(batch.begin(), half)) &&
                   SendBatch(std::vector<KeptAddition>(half, batch.end()));
        }
        Tell("数据库不收离线时记下的一笔加分", answers.reason());
        written.push_back({batch.front().key, answers.reason()});
    } else {
        all = answers->size() == batch.size();
        for (std::size_t i = 0; i < std::min(batch.size(), answers->size()); ++i) {
            const Result<Saved>& answer = (*answers)[i];
            if (answer.ok()) {
                written.push_back({batch[i].key, std::nullopt});
            } else if (SendAgainLater(answer.kind())) {
                all = false;
                // Held by another counter for a moment, or a fault of the server's.
                roundStuck_ += answer.kind() == Failure::Unavailable ? 0 : 1;
            } else {
                written.push_back({batch[i].key, answer.reason()});
            }
        }
    }
    std::lock_guard lock(queueMutex_);
    const Status marked = queue_->Answer(written);
    Count();
    if (!marked.ok()) {
        Tell("无法记下哪些加分已经送出", marked.reason());
        return false;
    }
    return all;
}

}  // namespace keppora
