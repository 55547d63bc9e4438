#pragma once

// Helpers for the window tests: message boxes answered without a modal loop, counter operations
// that record their runs, controls found by role, and typing any text.

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/counter_operations.h"
#include "app/main_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "store/folder/store_paths.h"

namespace keppora::testing {

// While it lives, every message box is recorded and answered at once instead of shown: OK, and
// questions as AnswerQuestionsWith says (No until then).
class MessageRecorder {
  public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<gui::MessageBoxCall>& calls() const { return calls_; }
    void AnswerQuestionsWith(bool yes) { answer_ = yes; }

  private:
    std::vector<gui::MessageBoxCall> calls_;
    bool answer_ = false;
};

// Counter operations that only note, in order, which of them ran and on which store.
struct OperationLog {
    std::vector<std::string> runs;
    std::string storePlace;
};
app::CounterOperations RecordingOperations(OperationLog& log);

template <typename Control = QWidget>
Control* Find(QWidget& window, std::string_view role) {
    return window.findChild<Control*>(gui::ToQString(role));
}

// Types the text as an input method commits it. QTest::keyClicks takes ASCII only.
void Commit(QWidget& box, const QString& text);

// Pastes the text into the box through the clipboard, as Ctrl+V does.
void Paste(QWidget& box, const QString& text);

// Hands the modal dialog to `act` once it is open; should `act` leave it open, it is closed, so
// the test never waits for a person.
void WhenModalOpens(std::function<void(QDialog&)> act);

// The text's GBK bytes, as the shop's files hold it.
QByteArray Gbk(const QString& text);

// Runs the window's start-up; once the password dialog is open, hands it to answer. Should the
// answer leave it open, it is closed, so the test never waits for a person. True once the
// window is shown and active.
bool StartUpAnswering(app::MainWindow& window, const std::function<void(QDialog&)>& answer);

// Runs the window's start-up and signs in with the password, as a cashier types and clicks.
bool StartUpSigningIn(app::MainWindow& window, const QString& password);

// The member file with exactly these bytes (GBK), in the folder.
void WriteMemberFile(const QString& folder, const QByteArray& bytes);

}  // namespace keppora::testing
