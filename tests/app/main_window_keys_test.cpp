// The Enter key and the buttons of MainWindow: which operation runs and where the focus goes.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "app/window_test_support.h"
#include "counter/roles.h"

using keppora::app::MainWindow;
using keppora::testing::Find;
using keppora::testing::OperationLog;
using Runs = std::vector<std::string>;
namespace role = keppora::role;

Q_DECLARE_METATYPE(Runs)

namespace {

QString Role(std::string_view role) {
    return keppora::gui::ToQString(role);
}

QString Content(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        return line->text();
    }
    return qobject_cast<QPlainTextEdit*>(box)->toPlainText();
}

}  // namespace

class MainWindowKeysTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        log_ = {};
        window_ =
            std::make_unique<MainWindow>(dir_.path().toStdString(), RecordingOperations(log_));
        window_->show();
    }
    void cleanup() { window_.reset(); }

    void enterKey_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Runs>("runs");
        QTest::addColumn<QString>("focusAfter");

        const int none = Qt::NoModifier;
        const int keypad = Qt::KeypadModifier;
        const int enter = Qt::Key_Enter;
        const int ret = Qt::Key_Return;
        const Runs nothing;
        // The counter's path.
        QTest::newRow("card entry") << Role(role::kCardEntryBox) << ret << none
                                    << Runs{"lookUpCard"} << Role(role::kPointsToAddBox);
        QTest::newRow("card entry, keypad Enter")
            << Role(role::kCardEntryBox) << enter << keypad << Runs{"lookUpCard"}
            << Role(role::kPointsToAddBox);
        QTest::newRow("card entry, Shift+Enter")
            << Role(role::kCardEntryBox) << ret << int(Qt::ShiftModifier) << Runs{"lookUpCard"}
            << Role(role::kPointsToAddBox);
        QTest::newRow("points to add") << Role(role::kPointsToAddBox) << ret << none
                                       << Runs{"addPoints"} << Role(role::kPointsToAddBox);
        // The enrolment's path.
        QTest::newRow("new card") << Role(role::kNewCardBox) << ret << none << nothing
                                  << Role(role::kNewNameBox);
        QTest::newRow("new name, Ctrl+Enter")
            << Role(role::kNewNameBox) << ret << int(Qt::ControlModifier) << nothing
            << Role(role::kNewPhoneBox);
        QTest::newRow("new phone") << Role(role::kNewPhoneBox) << enter << keypad << nothing
                                   << Role(role::kOpeningPointsBox);
        QTest::newRow("opening points")
            << Role(role::kOpeningPointsBox) << ret << none << nothing << Role(role::kNewRemarkBox);
        QTest::newRow("new remark") << Role(role::kNewRemarkBox) << ret << none
                                    << Runs{"enrolMember"} << Role(role::kNewRemarkBox);
        QTest::newRow("new remark, Shift+Enter")
            << Role(role::kNewRemarkBox) << ret << int(Qt::ShiftModifier) << Runs{"enrolMember"}
            << Role(role::kNewRemarkBox);
        // Boxes outside the table, and a key that is not Enter.
        for (std::string_view box :
             {role::kCardBox, role::kNameBox, role::kPhoneBox, role::kHistoryBox,
              role::kCurrentPointsBox, role::kRequiredPointsBox, role::kItemBox}) {
            QTest::newRow(box.data()) << Role(box) << ret << none << nothing << Role(box);
        }
        QTest::newRow("Space is no Enter") << Role(role::kNewCardBox) << int(Qt::Key_Space) << none
                                           << nothing << Role(role::kNewCardBox);
    }

    void enterKey() {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(Runs, runs);
        QFETCH(QString, focusAfter);
        QWidget* control = Find(*window_, box.toStdString());
        control->setFocus();
        const QString before = Content(control);

        QTest::keyClick(control, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(log_.runs, runs);
        QCOMPARE(window_->focusWidget()->objectName(), focusAfter);
        if (key != Qt::Key_Space) {
            QCOMPARE(Content(control), before);  // Enter is never typed into the box
        }
    }

    void buttons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Runs>("runs");
        QTest::newRow("look up") << Role(role::kLookUpButton) << Runs{"lookUpCard"};
        QTest::newRow("add points") << Role(role::kAddPointsButton) << Runs{"addPoints"};
        QTest::newRow("redeem") << Role(role::kRedeemButton) << Runs{"redeemPoints"};
        QTest::newRow("enrol") << Role(role::kEnrolButton) << Runs{"enrolMember"};
    }

    void buttons() {
        QFETCH(QString, button);
        QFETCH(Runs, runs);
        Find(*window_, role::kCardEntryBox)->setFocus();

        Find<QPushButton>(*window_, button.toStdString())->click();

        QCOMPARE(log_.runs, runs);
        QCOMPARE(window_->focusWidget()->objectName(), Role(role::kCardEntryBox));
    }

    void enterKey_leavesTheFocusWhereTheOperationPutIt() {
        // Adding points puts the focus back into CardEntryBox when it completes.
        keppora::app::CounterOperations operations;
        operations.addPoints = [](keppora::Screen& screen, keppora::Counter&) {
            screen.SetFocus(role::kCardEntryBox);
        };
        MainWindow window(dir_.path().toStdString(), operations);
        window.show();
        QWidget* points = Find(window, role::kPointsToAddBox);
        points->setFocus();

        QTest::keyClick(points, Qt::Key_Return);

        QCOMPARE(window.focusWidget(), Find(window, role::kCardEntryBox));
    }

    void enterKey_withoutOperations_stillWalksTheEnrolmentPath() {
        MainWindow window(dir_.path().toStdString(), keppora::app::CounterOperations{});
        window.show();
        const std::string_view path[] = {role::kNewCardBox, role::kNewNameBox, role::kNewPhoneBox,
                                         role::kOpeningPointsBox, role::kNewRemarkBox};
        Find(window, path[0])->setFocus();
        for (std::string_view box : path) {
            QCOMPARE(window.focusWidget(), Find(window, box));
            QTest::keyClick(window.focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(window.focusWidget(), Find(window, role::kNewRemarkBox));

        Find(window, role::kCardEntryBox)->setFocus();
        QTest::keyClick(window.focusWidget(), Qt::Key_Return);
        QCOMPARE(window.focusWidget(), Find(window, role::kPointsToAddBox));
    }

  private:
    QTemporaryDir dir_;
    OperationLog log_;
    std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(MainWindowKeysTest)
#include "main_window_keys_test.moc"
