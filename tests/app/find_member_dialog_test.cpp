// 查找会员 on its own: the list as the cashier types, and the keys and clicks that choose a
// member or leave.

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/find_member_dialog.h"
#include "app/window_test_support.h"
#include "counter/roles.h"
#include "store/folder/member_list.h"
#include "store/member_search.h"

using keppora::app::FindMemberDialog;
using keppora::testing::Commit;
using keppora::testing::Find;
namespace role = keppora::role;

namespace {

// Gives the GBK bytes of a text as a std::string, the form SearchOver takes for a member file's
// content.
std::string Gbk(const QString& text) {
    return keppora::testing::Gbk(text).toStdString();
}

// Three members out of card order; 8880007 has points but no name or phone.
const QString kMembers = QStringLiteral(
    "[999999]\r\n密码=pw\r\n"
    "[8880123]\r\n姓名=张三\r\n手机=13912345678\r\n积分=100\r\n"
    "[8880007]\r\n积分=3\r\n"
    "[8880456]\r\n姓名=李四\r\n手机=13800004321\r\n积分=20\r\n");

// Parses the bytes as a member file, builds its member table and puts a search over that table
// behind a shared const pointer for the dialog.
std::shared_ptr<const keppora::MemberSearch> SearchOver(const std::string& bytes) {
    return std::make_shared<const keppora::MemberSearch>(
        keppora::MemberTableOf(keppora::MemberFile(keppora::FileContent{true, bytes})));
}

// Runs each call at once on the window's thread: its answer still comes as an event, as from a
// worker thread.
void RunAtOnce(std::function<void()> call) {
    // Runs the search call at once on the caller's thread; the dialog is still expected to receive
    // its answer as a posted event, which is why the tests wait with QTRY.
    call();
}

// Keeps the calls until the test runs them, in any order.
struct HeldCalls {
    // Each search call the dialog hands over, kept in the order it came and not run until the test
    // calls it.
    std::vector<std::function<void()>> calls;
    // The runner keeps this HeldCalls by pointer, so the HeldCalls must outlive every use of the
    // runner.
    keppora::app::NewestSearch::Runner runner() {
        return [this](std::function<void()> call) { calls.push_back(std::move(call)); };
    }
};

// Runs each call on a thread of its own, so that one may finish before another that began
// first; the search of one text waits until the test lets it go.
class GatedSearch final : public keppora::MemberFinder {
  public:
    // Wraps another finder; only a search whose text is exactly the gated text ever blocks.
    GatedSearch(std::shared_ptr<const keppora::MemberFinder> search, std::string gated)
        : search_(std::move(search)), gated_(std::move(gated)) {}
    // Opens the gate on destruction so that no thread is left waiting inside Find.
    ~GatedSearch() override { Open(); }

    // For the gated text, Find marks that it has entered, wakes WaitUntilEntered and then blocks
    // until Open; any other text goes straight to the wrapped search.
    keppora::Result<keppora::MemberMatches> Find(std::string_view typed, std::size_t limit,
                                                 std::size_t counted) const override {
        if (typed == gated_) {
            std::unique_lock lock(mutex_);
            entered_ = true;
            entering_.notify_all();
            opened_.wait(lock, [this] { return open_; });
        }
        return search_->Find(typed, limit, counted);
    }
    // Blocks the test until a search of the gated text has really started, so the text can then be
    // typed over while its answer is still held back.
    void WaitUntilEntered() {
        std::unique_lock lock(mutex_);
        entering_.wait(lock, [this] { return entered_; });
    }
    // open_ stays true afterwards, so any later search of the gated text passes without waiting.
    void Open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

  private:
    std::shared_ptr<const keppora::MemberFinder> search_;
    std::string gated_;
    // The mutex and condition variables are mutable because the const Find has to lock and signal
    // them.
    mutable std::mutex mutex_;
    mutable std::condition_variable entering_;
    mutable std::condition_variable opened_;
    mutable bool entered_ = false;
    bool open_ = false;
};

// Reads column 0 of every row, which holds the card numbers, in the order the rows are shown.
QStringList ListedCards(QWidget& dialog) {
    auto* list = Find<QTableWidget>(dialog, role::kMemberList);
    QStringList cards;
    for (int row = 0; row < list->rowCount(); ++row) {
        cards << list->item(row, 0)->text();
    }
    return cards;
}

}  // namespace

class FindMemberDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // Each test starts from a shown, active dialog whose first list is already in place:
    // listBehind turning false means the answer for the current text has arrived.
    void init() {
        dialog_ =
            std::make_unique<FindMemberDialog>(SearchOver(Gbk(kMembers)), &RunAtOnce, nullptr);
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
        QTRY_VERIFY(!dialog_->listBehind());
    }
    void cleanup() { dialog_.reset(); }

    // The [999999] password section is not listed, and the members come in card order, not file
    // order: 8880007 comes first though it is second in the file.
    void opens_withTheFocusInTheBox_andEveryMemberByCard() {
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("查找会员"));
        QCOMPARE(QApplication::focusWidget(), Find(*dialog_, role::kMemberSearchBox));
        auto* list = Find<QTableWidget>(*dialog_, role::kMemberList);
        QStringList headers;
        for (int column = 0; column < list->columnCount(); ++column) {
            headers << list->horizontalHeaderItem(column)->text();
        }
        QCOMPARE(headers, (QStringList{"卡号", "姓名", "手机", "积分"}));
        QCOMPARE(ListedCards(*dialog_), (QStringList{"8880007", "8880123", "8880456"}));
        QCOMPARE(list->item(1, 1)->text(), QStringLiteral("张三"));
        QCOMPARE(list->item(1, 2)->text(), QStringLiteral("13912345678"));
        QCOMPARE(list->item(1, 3)->text(), QStringLiteral("100"));
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(Find<QLabel>(*dialog_, role::kMoreMembersLabel)->text(), QString());
    }

    // Each row gives the text typed, the cards expected in the list and the expected text of the
    // line under it.
    void typing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("line");
        // 5678 ends 张三's phone number 13912345678, so only 8880123 matches.
        QTest::newRow("a phone's last four digits") << "5678" << QStringList{"8880123"} << "";
        QTest::newRow("a name, as an input method commits it")
            << "李" << QStringList{"8880456"} << "";
        QTest::newRow("part of a card number") << "0007" << QStringList{"8880007"} << "";
        QTest::newRow("a name's pinyin initials") << "zs" << QStringList{"8880123"} << "";
        QTest::newRow("in capitals, or with a whole syllable")
            << "LiS" << QStringList{"8880456"} << "";
        // pw is a value inside [999999], not a member, so nothing is listed and the line says no
        // member was found.
        QTest::newRow("the password is no member")
            << "pw" << QStringList{} << "没有找到符合的会员。";
    }

    // Commits the whole text at once, then waits until the list matches it before reading it.
    void typing() {
        QFETCH(QString, typed);
        QFETCH(QStringList, cards);
        QFETCH(QString, line);
        Commit(*Find(*dialog_, role::kMemberSearchBox), typed);

        QTRY_VERIFY(!dialog_->listBehind());
        QCOMPARE(ListedCards(*dialog_), cards);
        QCOMPARE(Find<QLabel>(*dialog_, role::kMoreMembersLabel)->text(), line);
    }

    // With 250 members, 200 are listed and the other 50 are counted; with 1401, the 1201 members
    // beyond the list are only told as more than 1000.
    void manyMembers_theFirst200Shown_andHowManyMoreTold_data() {
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("line");
        QTest::newRow("counted") << 250
                                 << QStringLiteral("另有 50 位会员也符合，请再多输入几个字。");
        QTest::newRow("more than are counted")
            << 1201 + 200 << QStringLiteral("另有 1000 多位会员也符合，请再多输入几个字。");
    }

    // Builds cards numbered 1 up to the given count, each with one point and no name; the test
    // expects 200 rows that start with card 1 and end with card 200.
    void manyMembers_theFirst200Shown_andHowManyMoreTold() {
        QFETCH(int, members);
        QFETCH(QString, line);
        std::string bytes;
        for (int card = 1; card <= members; ++card) {
            bytes += "[" + std::to_string(card) + "]\r\n" + Gbk(QStringLiteral("积分=1\r\n"));
        }
        FindMemberDialog dialog(SearchOver(bytes), &RunAtOnce, nullptr);
        QTRY_VERIFY(!dialog.listBehind());
        const QStringList cards = ListedCards(dialog);
        QCOMPARE(cards.size(), 200);
        QCOMPARE(cards.front(), QStringLiteral("1"));
        QCOMPARE(cards.back(), QStringLiteral("200"));
        QCOMPARE(Find<QLabel>(dialog, role::kMoreMembersLabel)->text(), line);
    }

    // Searching li matches 李四, Lin and Lily李; Lily李 matches in two ways but has only one row, and
    // the rows come in card order.
    void foundByLettersAndByPinyin_listedOnce() {
        // Lily李 holds "li" in its letters and by pinyin; 李四 by pinyin, Lin by its letters.
        const QString members = QStringLiteral(
            "[3]\r\n姓名=Lily李\r\n积分=1\r\n[1]\r\n姓名=李四\r\n积分=1\r\n"
            "[2]\r\n姓名=Lin\r\n积分=1\r\n[4]\r\n姓名=张三\r\n积分=1\r\n");
        FindMemberDialog dialog(SearchOver(Gbk(members)), &RunAtOnce, nullptr);
        Commit(*Find(dialog, role::kMemberSearchBox), QStringLiteral("li"));

        QTRY_VERIFY(!dialog.listBehind());
        QCOMPARE(ListedCards(dialog), (QStringList{"1", "2", "3"}));
        QCOMPARE(Find<QLabel>(dialog, role::kMoreMembersLabel)->text(), QString());
    }

    // Each row gives the text typed first, the keys pressed in the search box, whether the dialog
    // accepts, and the card chosen.
    void keys_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("card");
        const int down = Qt::Key_Down;
        const int up = Qt::Key_Up;
        const int enter = Qt::Key_Return;
        QTest::newRow("Enter takes the first row") << "" << QList<int>{enter} << true << "8880007";
        QTest::newRow("keypad Enter too")
            << "" << QList<int>{int(Qt::Key_Enter)} << true << "8880007";
        QTest::newRow("Down moves to the next row")
            << "" << QList<int>{down, enter} << true << "8880123";
        QTest::newRow("Down and Up go back")
            << "" << QList<int>{down, down, up, enter} << true << "8880123";
        QTest::newRow("Down stops at the last row")
            << "" << QList<int>{down, down, down, down, enter} << true << "8880456";
        // 9999 matches nobody, so Enter has no row to take and the dialog stays open.
        QTest::newRow("Enter with nobody listed keeps the dialog")
            << "9999" << QList<int>{enter} << false << "";
        QTest::newRow("Escape chooses nobody")
            << "" << QList<int>{int(Qt::Key_Escape)} << false << "";
    }

    // The keys are sent to the search box, not the list, so Up, Down and Enter must work while the
    // focus stays in the box.
    void keys() {
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        QFETCH(bool, accepted);
        QFETCH(QString, card);
        auto* box = Find(*dialog_, role::kMemberSearchBox);
        QTest::keyClicks(box, typed);
        for (const int key : keys) {
            QTest::keyClick(box, Qt::Key(key));
        }

        QTRY_VERIFY(!dialog_->listBehind());
        QCOMPARE(dialog_->result() == QDialog::Accepted, accepted);
        QCOMPARE(QString::fromStdString(dialog_->chosenCard()), card);
        // The dialog is expected to stay visible only when it was neither accepted nor left with
        // Escape.
        const bool stayed = keys.back() != Qt::Key_Escape && !accepted;
        QCOMPARE(dialog_->isVisible(), stayed);
    }

    void doubleClick_choosesThatRow() {
        auto* list = Find<QTableWidget>(*dialog_, role::kMemberList);
        // Row 2 of the full list, in card order, is 8880456.
        const QRect cell = list->visualItemRect(list->item(2, 1));
        // A double-click reaches a widget as a click, then a second press as a double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(dialog_->isVisible());  // one click only selects
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());

        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QCOMPARE(dialog_->chosenCard(), "8880456");
    }

    // The keys typed while the store has not answered wait for it: Enter after the phone's
    // last digits takes that member, not the first of the list shown before.
    void enterBeforeTheAnswer_takesTheFirstMemberForWhatWasTyped() {
        // With HeldCalls nothing is searched until the test runs the calls, so every key below is
        // pressed while the list is still behind.
        HeldCalls held;
        FindMemberDialog dialog(SearchOver(Gbk(kMembers)), held.runner(), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* box = Find(dialog, role::kMemberSearchBox);
        QTest::keyClicks(box, "4321");
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.listBehind());

        for (const auto& call : held.calls) {
            call();  // the texts typed over are not asked
        }
        // The chosen row comes from the answer for 4321, which only matches 李四's phone, so the
        // earlier Up and Down do not move the choice.
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenCard(), "8880456");
    }

    // An answer for a text typed over comes after the newer text's own, as from a store that
    // answers out of order: it is dropped, and the list stays the newer text's.
    void anOlderAnswerComingLate_isDropped() {
        // Only the search for 138 is held back; the first empty search and the later search for 1
        // answer at once.
        auto gated = std::make_shared<GatedSearch>(SearchOver(Gbk(kMembers)), "138");
        // The guard opens the gate and joins any thread still running, so a check that fails early
        // neither leaves a thread blocked nor destroys a joinable std::thread.
        struct Threads {
            GatedSearch& gate;
            std::vector<std::thread> running;
            ~Threads() {
                gate.Open();
                for (std::thread& thread : running) {
                    if (thread.joinable()) {
                        thread.join();
                    }
                }
            }
        } threads{*gated, {}};
        // Each search runs on a thread of its own, stored in the guard so it can be joined.
        FindMemberDialog dialog(
            gated,
            [&](std::function<void()> call) { threads.running.emplace_back(std::move(call)); },
            nullptr);
        QTRY_VERIFY(!dialog.listBehind());
        auto* box = Find(dialog, role::kMemberSearchBox);

        QTest::keyClicks(box, "138");  // 李四's phone: asked, and held on the store's side
        // Waits until the search for 138 is held inside Find before the text is typed over.
        gated->WaitUntilEntered();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);  // "1": every member with a phone
        // The answer for 1 arrives while the one for 138 is still held, so the newer text is
        // answered first.
        QTRY_VERIFY(!dialog.listBehind());
        QCOMPARE(ListedCards(dialog), (QStringList{"8880123", "8880456"}));

        // Releases the held search for 138 and joins every thread, so the late answer has been
        // produced before the list is read again.
        gated->Open();
        for (std::thread& thread : threads.running) {
            thread.join();
        }
        QTest::qWait(50);  // the late answer's event, had it been taken
        QCOMPARE(ListedCards(dialog), (QStringList{"8880123", "8880456"}));
        // The box still holds 1: the late answer changed neither the list nor the text.
        QCOMPARE(box->property("text").toString(), QStringLiteral("1"));
    }

    // A store that could not answer says why, and leaves nothing to choose.
    void aSearchThatFails_saysWhy_andChoosesNobody() {
        // Answers the empty text with one member, so the dialog opens with a list, and fails every
        // other text with Unavailable and a message of its own.
        struct Unreachable final : keppora::MemberFinder {
            keppora::Result<keppora::MemberMatches> Find(std::string_view typed, std::size_t,
                                                         std::size_t) const override {
                if (typed.empty()) {
                    return keppora::MemberMatches{{{"8880123", "张三", "", "100"}}, 0, false};
                }
                return keppora::Status::Fail(keppora::Failure::Unavailable, "连不上数据库");
            }
        };
        FindMemberDialog dialog(std::make_shared<Unreachable>(), &RunAtOnce, nullptr);
        // Waits for the first answer, for the empty text, which lists 张三.
        QTRY_COMPARE(ListedCards(dialog), QStringList{"8880123"});
        auto* box = Find(dialog, role::kMemberSearchBox);
        QTest::keyClicks(box, "4");
        QTest::keyClick(box, Qt::Key_Return);

        // The failure's own message is shown in the line under the list, the list is emptied, the
        // result stays Rejected and no card is chosen.
        QTRY_COMPARE(Find<QLabel>(dialog, role::kMoreMembersLabel)->text(),
                     QStringLiteral("连不上数据库"));
        QCOMPARE(ListedCards(dialog), QStringList{});
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.chosenCard().empty());
    }

  private:
    std::unique_ptr<FindMemberDialog> dialog_;
};

QTEST_MAIN(FindMemberDialogTest)
#include "find_member_dialog_test.moc"
