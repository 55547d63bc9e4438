#include "app/window_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>

#include "counter/roles.h"
#include "platform/text.h"

namespace keppora::testing {

MessageRecorder::MessageRecorder() {
    gui::SetMessageBoxHandler([this](const gui::MessageBoxCall& call) {
        calls_.push_back(call);
        return answer_;
    });
}

MessageRecorder::~MessageRecorder() {
    gui::SetMessageBoxHandler({});
}

app::CounterOperations RecordingOperations(OperationLog& log) {
    const auto record = [&log](std::string name) {
        return [&log, name](Screen&, Counter& counter) {
            log.runs.push_back(name);
            log.storePlace = counter.store->Describe();
        };
    };
    return {record("lookUpCard"), record("addPoints"), record("redeemPoints"),
            record("enrolMember"), record("undoLastEntry")};
}

void Commit(QWidget& box, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&box, &event);
}

void Paste(QWidget& box, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
}

namespace {

constexpr int kModalTries = 500;  // ten milliseconds apart

void ActOnModal(std::function<void(QDialog&)> act, int triesLeft) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr && triesLeft > 0) {
        // A store call before the dialog turns the event loop too: this comes again.
        QTimer::singleShot(10, qApp, [act = std::move(act), triesLeft]() mutable {
            ActOnModal(std::move(act), triesLeft - 1);
        });
        return;
    }
    QVERIFY(dialog != nullptr);
    act(*dialog);
    if (dialog->isVisible()) {
        dialog->reject();
    }
}

}  // namespace

void WhenModalOpens(std::function<void(QDialog&)> act) {
    QMetaObject::invokeMethod(
        qApp, [act = std::move(act)]() mutable { ActOnModal(std::move(act), kModalTries); },
        Qt::QueuedConnection);
}

QByteArray Gbk(const QString& text) {
    return QByteArray::fromStdString(EncodeGbk(text.toStdString()).bytes);
}

bool StartUpAnswering(app::MainWindow& window, const std::function<void(QDialog&)>& answer) {
    WhenModalOpens(answer);
    // Once shown, the window is activated as a window manager does, before the test types.
    return window.StartUp() && QTest::qWaitForWindowActive(&window);
}

bool StartUpSigningIn(app::MainWindow& window, const QString& password) {
    return StartUpAnswering(window, [password](QDialog& dialog) {
        Commit(*Find(dialog, role::kPasswordBox), password);
        QTest::mouseClick(Find(dialog, role::kSignInButton), Qt::LeftButton);
    });
}

void WriteMemberFile(const QString& folder, const QByteArray& bytes) {
    QFile file(folder + QStringLiteral("/vip.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace keppora::testing
