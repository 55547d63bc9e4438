// What the user can put into MainWindow's edit boxes: digits only, maximum lengths, read-only.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "app/window_test_support.h"
#include "counter/roles.h"
#include "platform/gui/qt_screen.h"

using keppora::app::MainWindow;
using keppora::testing::Find;
namespace role = keppora::role;

namespace {

// Checks what each edit box of a shown, not signed-in MainWindow accepts when text arrives as key
// presses, an input-method commit or a paste. The card entry box takes digits only, up to seven
// characters after its preset 8880; points boxes take digits; the new card box holds seven
// characters. Free boxes take anything, and the card, name, phone and history boxes take nothing.
// Role turns role names into QString for the data table, and userInput turns them back to find
// each box. Further tests cover text set by the program and which multi-line boxes show scroll
// bars.
QString Role(std::string_view role) {
    return keppora::gui::ToQString(role);
}

// The three ways a user can put text into a box.
enum class Input { Keys, InputMethod, Paste };

}  // namespace

// Needed before Input can serve as a QTest data column.
Q_DECLARE_METATYPE(Input)

class MainWindowInputTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // Empty operations are enough here: only the boxes are used, and no sign-in is done.
        window_ = std::make_unique<MainWindow>(dir_.path().toStdString(),
                                               keppora::app::CounterOperations{});
        window_->show();
    }
    void cleanup() { window_.reset(); }

    void userInput_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<Input>("input");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("content");

        const QString cardEntry = Role(role::kCardEntryBox);
        // The card entry box starts with 8880, and a letter or a minus sign leaves it unchanged.
        QTest::newRow("card entry: a letter") << cardEntry << Input::Keys << "a"
                                              << "8880";
        QTest::newRow("card entry: a minus sign") << cardEntry << Input::Keys << "-"
                                                  << "8880";
        // 8880 plus 1234 would be eight characters, but the box holds seven, so only 123 gets in.
        QTest::newRow("card entry: three more digits, not four")
            << cardEntry << Input::Keys << "1234"
            << "8880123";
        QTest::newRow("card entry: pasted digits") << cardEntry << Input::Paste << "12"
                                                   << "888012";
        // A paste containing a non-digit is refused whole rather than filtered, so not even the 12
        // gets in.
        QTest::newRow("card entry: pasted text with a letter") << cardEntry << Input::Paste << "12a"
                                                               << "8880";
        QTest::newRow("card entry: pasted negative number") << cardEntry << Input::Paste << "-1"
                                                            << "8880";
        // Full-width digits are not accepted as digits.
        QTest::newRow("card entry: full-width digits") << cardEntry << Input::InputMethod << "１２"
                                                       << "8880";
        // Typed key by key, the blank and the point are each dropped while 1 and 5 get through.
        QTest::newRow("current points: blank and point refused")
            << Role(role::kCurrentPointsBox) << Input::Keys << " 1.5"
            << "15";
        // Leading zeros stay, so the box keeps the text as typed rather than a parsed number.
        QTest::newRow("required points: digits")
            << Role(role::kRequiredPointsBox) << Input::Keys << "0042"
            << "0042";

        const QString newCard = Role(role::kNewCardBox);
        QTest::newRow("new card: seven of eight") << newCard << Input::Keys << "abcdefgh"
                                                  << "abcdefg";
        // Seven Chinese characters fill the box just as seven letters do.
        QTest::newRow("new card: Chinese counts one each")
            << newCard << Input::InputMethod << "一二三四五六七八"
            << "一二三四五六七";

        QTest::newRow("item: free") << Role(role::kItemBox) << Input::Keys << "a-1 .5"
                                    << "a-1 .5";
        QTest::newRow("points to add: free, no limit")
            << Role(role::kPointsToAddBox) << Input::Keys << "x12345678y"
            << "x12345678y";
        QTest::newRow("new remark: several lines")
            << Role(role::kNewRemarkBox) << Input::InputMethod << "第一行\n第二行"
            << "第一行\n第二行";

        // Each read-only box is tried all three ways and must stay empty.
        for (std::string_view box :
             {role::kCardBox, role::kNameBox, role::kPhoneBox, role::kHistoryBox}) {
            QTest::newRow((std::string(box) + ": typed").c_str()) << Role(box) << Input::Keys << "7"
                                                                  << "";
            QTest::newRow((std::string(box) + ": input method").c_str())
                << Role(box) << Input::InputMethod << "张"
                << "";
            QTest::newRow((std::string(box) + ": pasted").c_str())
                << Role(box) << Input::Paste << "7"
                << "";
        }
    }

    void userInput() {
        QFETCH(QString, box);
        QFETCH(Input, input);
        QFETCH(QString, typed);
        QFETCH(QString, content);
        QWidget* control = Find(*window_, box.toStdString());
        control->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(control)) {
            // Puts the cursor after any preset text, so typing appends to 8880 instead of going
            // before it.
            line->end(false);
        }

        switch (input) {
            case Input::Keys:
                QTest::keyClicks(control, typed);
                break;
            case Input::InputMethod:
                keppora::testing::Commit(*control, typed);
                break;
            case Input::Paste:
                keppora::testing::Paste(*control, typed);
                break;
        }

        // Any box that is not a QLineEdit is taken to be a QPlainTextEdit.
        auto* line = qobject_cast<QLineEdit*>(control);
        QCOMPARE(line ? line->text() : qobject_cast<QPlainTextEdit*>(control)->toPlainText(),
                 content);
    }

    void integerOnlyBoxes_stillShowWhateverTheProgramSets() {
        keppora::gui::QtScreen screen(*window_);
        // Text set through QtScreen skips the digit filter, so 十点 shows as set.
        screen.SetText(role::kCurrentPointsBox, "十点");
        QCOMPARE(screen.Text(role::kCurrentPointsBox), "十点");
    }

    void historyBox_scrollsALongHistory() {
        auto* history = Find<QPlainTextEdit>(*window_, role::kHistoryBox);
        QStringList lines;
        // Forty lines are more than the box shows, so a vertical bar with a nonzero range appears,
        // while no horizontal bar does.
        for (int i = 0; i < 40; ++i) {
            lines << QStringLiteral("+10积分 当前时间：2026年1月%1日").arg(i);
        }
        history->setPlainText(lines.join('\n'));

        QVERIFY(history->verticalScrollBar()->isVisible());
        QVERIFY(history->verticalScrollBar()->maximum() > 0);
        QVERIFY(!history->horizontalScrollBar()->isVisible());
    }

    void newRemarkBox_hasNoScrollBars() {
        auto* remark = Find<QPlainTextEdit>(*window_, role::kNewRemarkBox);
        // Ten lines still bring up neither bar.
        remark->setPlainText(QStringLiteral("一\n二\n三\n四\n五\n六\n七\n八\n九\n十"));
        QVERIFY(!remark->verticalScrollBar()->isVisible());
        QVERIFY(!remark->horizontalScrollBar()->isVisible());
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(MainWindowInputTest)
#include "main_window_input_test.moc"
