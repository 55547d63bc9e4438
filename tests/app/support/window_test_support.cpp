/*
 * Helpers the window tests share: message boxes recorded instead of shown, operations that only
 * log, text entered by input-method commit or paste, the next modal dialog answered from its own
 * event loop, start-up with a sign-in, and a member file written to a folder. StartUpSigningIn
 * builds on StartUpAnswering, which builds on WhenModalOpens, so the dialog that
 * MainWindow::StartUp opens is answered while StartUp waits on it.
 */
#include "app/window_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTest>

#include "counter/roles.h"
#include "platform/text.h"

namespace keppora::testing {

// Every message box goes to this recorder, which keeps the call and returns answer_ without
// showing anything. The destructor clears the handler, so one recorder ending while another lives
// leaves neither installed.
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
    // Each operation logs its name and the Describe of the store it was handed.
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

// Waits for the next modal dialog to be shown, then hands it to `act` from its own event loop.
// A store call before the dialog turns the event loop too, so a call queued at once could come
// before the dialog.
class ModalWatch final : public QObject {
  public:
    // Parented to qApp, so it lives until deleteLater even though WhenModalOpens keeps no pointer
    // to it.
    explicit ModalWatch(std::function<void(QDialog&)> act) : QObject(qApp), act_(std::move(act)) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || dialog == nullptr || !dialog->isModal()) {
            return false;
        }
        // Removed at the first modal show, so exactly one dialog is handled per watch.
        qApp->removeEventFilter(this);
        // Queued, so act runs once the show is done, from the dialog's own event loop.
        QMetaObject::invokeMethod(
            qApp,
            [act = std::move(act_), dialog = QPointer<QDialog>(dialog)] {
                QVERIFY(dialog != nullptr);
                act(*dialog);
                // A dialog left open is rejected so that the caller waiting on it, such as
                // StartUp, returns.
                if (dialog != nullptr && dialog->isVisible()) {
                    dialog->reject();
                }
            },
            Qt::QueuedConnection);
        deleteLater();
        return false;
    }

  private:
    std::function<void(QDialog&)> act_;
};

}  // namespace

void WhenModalOpens(std::function<void(QDialog&)> act) {
    new ModalWatch(std::move(act));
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
    // A failed check returns from this helper only; the calling test goes on, and its later checks
    // report the missing file.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace keppora::testing
