#include "app/support/typist.h"

#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <utility>

namespace keppora::testing {
namespace {

// Where the keyboard's keys go: a modal window takes the focus as soon as it opens.
QWindow* KeyboardWindow() {
    QWindow* modal = QGuiApplication::modalWindow();
    return modal != nullptr ? modal : QGuiApplication::focusWindow();
}

}  // namespace

Typist::Typist(std::chrono::milliseconds interval) : interval_(interval) {}

void Typist::Type(const QString& keys) {
    for (const QChar key : keys) {
        if (key == QLatin1Char('\n')) {
            Press(Qt::Key_Return);
        } else {
            const char ascii = key.toLatin1();
            Queue([ascii] {
                if (QWindow* window = KeyboardWindow()) {
                    QTest::keyClick(window, ascii);
                }
            });
        }
    }
}

void Typist::Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    Queue([key, modifiers] {
        if (QWindow* window = KeyboardWindow()) {
            QTest::keyClick(window, key, modifiers);
        }
    });
}

void Typist::Click(QWidget& button) {
    Queue([&button] { QTest::mouseClick(&button, Qt::LeftButton); });
}

void Typist::RequestClose(QWidget& window) {
    Queue([&window] { window.windowHandle()->close(); });
}

void Typist::Then(std::function<void()> step) {
    Queue(std::move(step));
}

void Typist::Queue(std::function<void()> action) {
    actions_.push_back(std::move(action));
    allSent_ = false;
    if (!scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(interval_, this, &Typist::Next);
    }
}

// The next one is due before this one runs: a key whose operation waits for the store does
// not hold up the keys after it.
void Typist::Next() {
    scheduled_ = false;
    if (actions_.empty()) {
        return;
    }
    std::function<void()> action = std::move(actions_.front());
    actions_.pop_front();
    if (!actions_.empty()) {
        scheduled_ = true;
        QTimer::singleShot(interval_, this, &Typist::Next);
    }
    lastSentAt_ = std::chrono::steady_clock::now();
    allSent_ = actions_.empty();
    action();
}

}  // namespace keppora::testing
