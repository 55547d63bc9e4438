/*
 * Wraps a Store so each call runs on a single worker thread while the window's thread turns its
 * events in a nested QEventLoop. Run refuses a second call and a closed store. RunOnWorker then
 * sets waiting_, keeps a TypeAhead::Hold and a BusyLine for as long as the call runs, and returns
 * when the worker posts quit to the loop. Close resets the store on the worker, and every Run
 * after that fails.
 */
#include "app/waiting_store.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <utility>

#include "platform/gui/qt_text.h"

namespace keppora::app {
namespace {

constexpr std::string_view kReading = "正在查询，请稍候…";
constexpr std::string_view kSaving = "正在保存，请稍候…";

// Shows the busy line from its due time to the end of the call, and then what the line said
// before.
class BusyLine {
  public:
    // The timer fires only while RunOnWorker's loop turns, so a call that ends within
    // kBusyLineDelay leaves the line and the cursor untouched.
    BusyLine(std::string_view text, const WaitingStore::StatusLineFinder& find) {
        due_.setSingleShot(true);
        QObject::connect(&due_, &QTimer::timeout, [this, text, &find] {
            // The label is found when the line is due, so it belongs to the window in front at
            // that moment; with no finder or no label, only the cursor changes.
            line_ = find ? find() : nullptr;
            if (line_ != nullptr) {
                before_ = line_->text();
                shownText_ = gui::ToQString(text);
                line_->setText(shownText_);
            }
            QApplication::setOverrideCursor(Qt::BusyCursor);
            shown_ = true;
        });
        due_.start(WaitingStore::kBusyLineDelay);
    }
    ~BusyLine() {
        if (!shown_) {
            return;
        }
        // A line written meanwhile (what the cashier typed and was not taken) stays.
        if (line_ != nullptr && line_->text() == shownText_) {
            line_->setText(before_);
        }
        QApplication::restoreOverrideCursor();
    }
    BusyLine(const BusyLine&) = delete;
    BusyLine& operator=(const BusyLine&) = delete;

  private:
    QTimer due_;
    // Becomes null if the label is deleted during the call, so the destructor then leaves it
    // alone.
    QPointer<QLabel> line_;
    QString before_;
    QString shownText_;
    bool shown_ = false;
};

}  // namespace

WaitingStore::WaitingStore(std::unique_ptr<Store> store, StatusLineFinder statusLine,
                           TypeAhead::Teller tellNotTaken)
    : store_(std::move(store)),
      statusLine_(std::move(statusLine)),
      typeAhead_(std::move(tellNotTaken)) {
    // With one thread, calls from Run and RunAside execute one at a time in the order they were
    // started; an expiry of -1 keeps that thread for the pool's whole life.
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(-1);
}

WaitingStore::~WaitingStore() {
    // Lets calls queued by RunAside finish before any member is destroyed.
    worker_.waitForDone();
}

void WaitingStore::RunOnWorker(std::string_view busyText, const std::function<void()>& call) {
    waiting_ = true;
    {
        const TypeAhead::Hold hold(typeAhead_);
        // Declared after the hold, so it is destroyed first and the status line is restored before
        // the hold ends.
        const BusyLine busy(busyText, statusLine_);
        QEventLoop loop;
        worker_.start([&] {
            call();
            // Queued to the loop's thread: should the call end before exec starts, the quit waits
            // in the queue and is not lost.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        // The task still refers to `loop` after posting quit; this wait keeps the loop alive until
        // the task has returned.
        worker_.waitForDone();  // at once, unless the program was told to end meanwhile
    }
    waiting_ = false;
}

void WaitingStore::RunAside(std::function<void()> call) {
    // Leaves waiting_ alone: a Run started meanwhile queues behind this call, and its loop turns
    // until both are done.
    worker_.start(std::move(call));
}

void WaitingStore::Close(std::string_view busyText) {
    (void)Run(busyText, [&] {
        // Destroys the store on the thread that ran its calls; store_ is then null, so Run answers
        // with the closing failure.
        store_.reset();
        return Status::Ok();
    });
}

std::string WaitingStore::Describe() const {
    return store_ != nullptr ? store_->Describe() : std::string();
}

Status WaitingStore::Recover() {
    return Run("正在检查数据，请稍候…", [&] { return store_->Recover(); });
}

// Each forwarder captures its arguments by reference: Run returns only after the worker has
// finished, so the arguments outlive the call.
Result<CardRecord> WaitingStore::LookUp(std::string_view card) {
    return Run(kReading, [&] { return store_->LookUp(card); });
}

Result<std::string> WaitingStore::ReadHistory(std::string_view card) {
    return Run(kReading, [&] { return store_->ReadHistory(card); });
}

Result<Saved> WaitingStore::AddPoints(const PointsEntry& entry) {
    return Run(kSaving, [&] { return store_->AddPoints(entry); });
}

Result<Saved> WaitingStore::RedeemPoints(const PointsEntry& entry) {
    return Run(kSaving, [&] { return store_->RedeemPoints(entry); });
}

Result<Saved> WaitingStore::TakeBack(const TakeBackEntry& entry) {
    return Run(kSaving, [&] { return store_->TakeBack(entry); });
}

Result<Saved> WaitingStore::Enrol(const Enrolment& enrolment) {
    return Run(kSaving, [&] { return store_->Enrol(enrolment); });
}

Result<std::unique_ptr<MemberFinder>> WaitingStore::OpenMemberSearch() {
    return Run("正在读取会员，请稍候…", [&] { return store_->OpenMemberSearch(); });
}

Result<ShopReport> WaitingStore::ReadReport(std::chrono::year_month_day today) {
    return Run("正在统计，请稍候…", [&] { return store_->ReadReport(today); });
}

Result<std::vector<Result<Saved>>> WaitingStore::AddKeptPoints(
    const std::vector<PointsEntry>& entries) {
    return Run(kSaving, [&] { return store_->AddKeptPoints(entries); });
}

Result<std::vector<std::string>> WaitingStore::ListShops() {
    return Run(kReading, [&] { return store_->ListShops(); });
}

Result<ShopReport> WaitingStore::ReadReportOfShop(std::chrono::year_month_day today,
                                                  const std::string& shop) {
    return Run("正在统计，请稍候…", [&] { return store_->ReadReportOfShop(today, shop); });
}

Result<Exported> WaitingStore::Export(ExportKind kind, const std::string& path, bool replace) {
    return Run("正在导出，请稍候…", [&] { return store_->Export(kind, path, replace); });
}

Result<bool> WaitingStore::HasPassword() {
    return Run(kReading, [&] { return store_->HasPassword(); });
}

Result<bool> WaitingStore::PasswordMatches(std::string_view typed) {
    return Run("正在核对密码，请稍候…", [&] { return store_->PasswordMatches(typed); });
}

Status WaitingStore::SetFirstPassword(std::string_view password) {
    return Run(kSaving, [&] { return store_->SetFirstPassword(password); });
}

}  // namespace keppora::app
