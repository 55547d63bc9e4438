// The main window as a counter on a database sees it while the server is out of reach, on a data
// folder, for the screenshots (scripts/screenshot.sh): a look-up shows the card as last seen two
// hours ago, an addition is kept, the status line says three additions wait, and F9 lists two
// refused ones from yesterday. Nothing here reaches a server; the folder gives the members and the
// password.
//
//   keppora_offline_stand DATA_FOLDER

#include <QApplication>
#include <QDateTime>
#include <cstdio>
#include <memory>

#include "app/app_setup.h"
#include "app/counter_operations.h"
#include "app/main_window.h"
#include "app/support/fake_offline_counter.h"
#include "store/folder/folder_store.h"

namespace {

using namespace keppora;

// The computer's time `seconds` ago.
DateTime Ago(qint64 seconds) {
    const QDateTime then = QDateTime::currentDateTime().addSecs(-seconds);
    const QDate day = then.date();
    const QTime time = then.time();
    return {day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
}

// The folder's answers, as an out of reach store gives them: the card as last seen, additions
// kept.
class OutOfReachFolder final : public Store {
  public:
    OutOfReachFolder(const std::string& folder, testing::FakeOfflineCounter& offline)
        : folder_(folder), offline_(offline) {}

    Result<CardRecord> LookUp(std::string_view card) override {
        Result<CardRecord> found = folder_.LookUp(card);
        if (found.ok()) {
            found->history.clear();
            found->lastSeen = Ago(2 * 3600);
        }
        return found;
    }
    Result<Saved> AddPoints(const PointsEntry&) override {
        ++offline_.state.waiting;
        Saved kept;
        kept.kept = true;
        return kept;
    }

    std::string Describe() const override { return folder_.Describe(); }
    Status Recover() override { return folder_.Recover(); }
    Result<std::string> ReadHistory(std::string_view card) override {
        return folder_.ReadHistory(card);
    }
    Result<Saved> RedeemPoints(const PointsEntry& entry) override {
        return folder_.RedeemPoints(entry);
    }
    Result<Saved> TakeBack(const TakeBackEntry& entry) override { return folder_.TakeBack(entry); }
    Result<Saved> Enrol(const Enrolment& enrolment) override { return folder_.Enrol(enrolment); }
    Result<std::vector<Result<Saved>>> AddKeptPoints(
        const std::vector<PointsEntry>& entries) override {
        return folder_.AddKeptPoints(entries);
    }
    Result<std::unique_ptr<MemberFinder>> OpenMemberSearch() override {
        return folder_.OpenMemberSearch();
    }
    Result<ShopReport> ReadReport(std::chrono::year_month_day today) override {
        return folder_.ReadReport(today);
    }
    Result<std::vector<std::string>> ListShops() override { return folder_.ListShops(); }
    Result<ShopReport> ReadReportOfShop(std::chrono::year_month_day today,
                                        const std::string& shop) override {
        return folder_.ReadReportOfShop(today, shop);
    }
    Result<Exported> Export(ExportKind kind, const std::string& path, bool replace) override {
        return folder_.Export(kind, path, replace);
    }
    Result<bool> HasPassword() override { return folder_.HasPassword(); }
    Result<bool> PasswordMatches(std::string_view typed) override {
        return folder_.PasswordMatches(typed);
    }
    Status SetFirstPassword(std::string_view password) override {
        return folder_.SetFirstPassword(password);
    }

  private:
    FolderStore folder_;
    testing::FakeOfflineCounter& offline_;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: keppora_offline_stand DATA_FOLDER\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    app::SetUpApplication(application);

    testing::FakeOfflineCounter offline;
    offline.state = {true, 3, 2};
    offline.refused = {
        {"6f1c2a9e-3b7d-4c55-9e0a-1d2f3a4b5c6d", "8880999", "50", Ago(26 * 3600),
         "没有这张卡：请先查询卡号，确认后再加积分。"},
        {"a3e5b7c9-1d2f-4a6b-8c0d-2e4f6a8b0c1d", "8880124", "2000000000", Ago(25 * 3600 + 1234),
         "积分超出范围，无法保存！"},
    };
    app::MainWindow window(std::make_unique<OutOfReachFolder>(argv[1], offline),
                           app::TheCounterOperations(), &offline);
    if (!window.StartUp()) {
        return 0;
    }
    return QApplication::exec();
}
