#pragma once

// Types as a person at the keyboard does, one key every few milliseconds, into the window that
// has the keyboard focus when the key comes (a modal window, once one is open), through the
// platform's path, shortcuts included. Keys come from the event loop, so they keep coming while
// the program waits for its store. Clicks, close requests and the test's own steps can be put
// in between, each in its turn.

#include <QObject>
#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>

namespace keppora::testing {

class Typist final : public QObject {
  public:
    explicit Typist(std::chrono::milliseconds interval = std::chrono::milliseconds(5));

    // "\n" is Enter. Typing starts at once.
    void Type(const QString& keys);
    // A key with modifiers, such as F8 or Ctrl+T.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Click(QWidget& button);
    // As the window's close box asks.
    void RequestClose(QWidget& window);
    // A step of the test's own, in its turn.
    void Then(std::function<void()> step);

    // Whether every key and step has been sent; it may still be running. Read from any thread.
    bool allSent() const { return allSent_; }
    // When the last of them was sent.
    std::chrono::steady_clock::time_point lastSentAt() const { return lastSentAt_; }

  private:
    void Queue(std::function<void()> action);
    void Next();

    std::chrono::milliseconds interval_;
    std::deque<std::function<void()>> actions_;
    bool scheduled_ = false;
    std::atomic<bool> allSent_ = true;
    std::chrono::steady_clock::time_point lastSentAt_;
};

}  // namespace keppora::testing
