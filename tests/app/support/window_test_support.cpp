#include "app/window_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QTest>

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

void WhenModalOpens(std::function<void(QDialog&)> act) {
    QMetaObject::invokeMethod(
        qApp,
        [act = std::move(act)] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            act(*dialog);
            if (dialog->isVisible()) {
                dialog->reject();
            }
        },
        Qt::QueuedConnection);
}

QByteArray Gbk(const QString& text) {
    return QByteArray::fromStdString(EncodeGbk(text.toStdString()).bytes);
}

bool StartUpAnswering(app::MainWindow& window, const std::function<void(QDialog&)>& answer) {
    WhenModalOpens(answer);
    return window.StartUp();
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
