// 查找会员 on its own: the list as the cashier types, and the keys and clicks that choose a
// member or leave.

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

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

std::string Gbk(const QString& text) {
    return keppora::testing::Gbk(text).toStdString();
}

// Three members out of card order; 8880007 has points but no name or phone.
const QString kMembers = QStringLiteral(
    "[999999]\r\n密码=pw\r\n"
    "[8880123]\r\n姓名=张三\r\n手机=13912345678\r\n积分=100\r\n"
    "[8880007]\r\n积分=3\r\n"
    "[8880456]\r\n姓名=李四\r\n手机=13800004321\r\n积分=20\r\n");

std::unique_ptr<keppora::MemberFinder> SearchOver(const std::string& bytes) {
    return std::make_unique<keppora::MemberSearch>(
        keppora::MemberTableOf(keppora::MemberFile(keppora::FileContent{true, bytes})));
}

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
    void init() {
        dialog_ = std::make_unique<FindMemberDialog>(SearchOver(Gbk(kMembers)), nullptr);
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
    }
    void cleanup() { dialog_.reset(); }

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

    void typing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("line");
        QTest::newRow("a phone's last four digits") << "5678" << QStringList{"8880123"} << "";
        QTest::newRow("a name, as an input method commits it")
            << "李" << QStringList{"8880456"} << "";
        QTest::newRow("part of a card number") << "0007" << QStringList{"8880007"} << "";
        QTest::newRow("a name's pinyin initials") << "zs" << QStringList{"8880123"} << "";
        QTest::newRow("in capitals, or with a whole syllable")
            << "LiS" << QStringList{"8880456"} << "";
        QTest::newRow("the password is no member")
            << "pw" << QStringList{} << "没有找到符合的会员。";
    }

    void typing() {
        QFETCH(QString, typed);
        QFETCH(QStringList, cards);
        QFETCH(QString, line);
        Commit(*Find(*dialog_, role::kMemberSearchBox), typed);

        QCOMPARE(ListedCards(*dialog_), cards);
        QCOMPARE(Find<QLabel>(*dialog_, role::kMoreMembersLabel)->text(), line);
    }

    void manyMembers_theFirst200Shown_andHowManyMoreTold() {
        std::string bytes;
        for (int card = 1; card <= 250; ++card) {
            bytes += "[" + std::to_string(card) + "]\r\n" + Gbk(QStringLiteral("积分=1\r\n"));
        }
        FindMemberDialog dialog(SearchOver(bytes), nullptr);
        const QStringList cards = ListedCards(dialog);
        QCOMPARE(cards.size(), 200);
        QCOMPARE(cards.front(), QStringLiteral("1"));
        QCOMPARE(cards.back(), QStringLiteral("200"));
        QCOMPARE(Find<QLabel>(dialog, role::kMoreMembersLabel)->text(),
                 QStringLiteral("另有 50 位会员也符合，请再多输入几个字。"));
    }

    void foundByLettersAndByPinyin_listedOnce() {
        // Lily李 holds "li" in its letters and by pinyin; 李四 by pinyin, Lin by its letters.
        const QString members = QStringLiteral(
            "[3]\r\n姓名=Lily李\r\n积分=1\r\n[1]\r\n姓名=李四\r\n积分=1\r\n"
            "[2]\r\n姓名=Lin\r\n积分=1\r\n[4]\r\n姓名=张三\r\n积分=1\r\n");
        FindMemberDialog dialog(SearchOver(Gbk(members)), nullptr);
        Commit(*Find(dialog, role::kMemberSearchBox), QStringLiteral("li"));

        QCOMPARE(ListedCards(dialog), (QStringList{"1", "2", "3"}));
        QCOMPARE(Find<QLabel>(dialog, role::kMoreMembersLabel)->text(), QString());
    }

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
        QTest::newRow("Enter with nobody listed keeps the dialog")
            << "9999" << QList<int>{enter} << false << "";
        QTest::newRow("Escape chooses nobody")
            << "" << QList<int>{int(Qt::Key_Escape)} << false << "";
    }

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

        QCOMPARE(dialog_->result() == QDialog::Accepted, accepted);
        QCOMPARE(QString::fromStdString(dialog_->chosenCard()), card);
        const bool stayed = keys.back() != Qt::Key_Escape && !accepted;
        QCOMPARE(dialog_->isVisible(), stayed);
    }

    void doubleClick_choosesThatRow() {
        auto* list = Find<QTableWidget>(*dialog_, role::kMemberList);
        const QRect cell = list->visualItemRect(list->item(2, 1));
        // A double-click reaches a widget as a click, then a second press as a double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(dialog_->isVisible());  // one click only selects
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());

        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QCOMPARE(dialog_->chosenCard(), "8880456");
    }

  private:
    std::unique_ptr<FindMemberDialog> dialog_;
};

QTEST_MAIN(FindMemberDialogTest)
#include "find_member_dialog_test.moc"
