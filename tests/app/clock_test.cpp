// ClockLabel: "当前时间：" alone until ClockTimer's first tick, then the time of the latest tick.

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"
#include "app/window_test_support.h"
#include "platform/clock.h"

using keppora::app::MainWindow;

class ClockTest : public QObject {
    Q_OBJECT

  private slots:
    // Fires the clock's timer once by hand and checks that the label goes from the bare prefix to
    // a shown time.
    void clockLabel_beforeAndAfterATick() {
        QTemporaryDir dir;
        MainWindow window(dir.path().toStdString(), keppora::app::CounterOperations{});
        auto* clock = keppora::testing::Find<QLabel>(window, "clockLabel");
        auto* timer = window.findChild<QTimer*>("clockTimer");
        QVERIFY(timer != nullptr);
        QCOMPARE(clock->text(), QStringLiteral("当前时间："));

        const std::string before = keppora::ToText(keppora::CurrentTime());
        // Invoking the timeout signal directly runs the tick at once, with no event loop and no
        // waiting for the real interval.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        const std::string after = keppora::ToText(keppora::CurrentTime());

        const QString shown = clock->text();
        // The tick falls between the two readings, so the label must match one of them. This still
        // passes when a second boundary is crossed during the tick.
        QVERIFY2(shown == QString::fromStdString("当前时间：" + before) ||
                     shown == QString::fromStdString("当前时间：" + after),
                 qPrintable(shown));
        // Guards against a time that formats as empty text, which would leave the label unchanged
        // and still match.
        QVERIFY(shown.size() > QStringLiteral("当前时间：").size());
    }
};

QTEST_MAIN(ClockTest)
#include "clock_test.moc"
