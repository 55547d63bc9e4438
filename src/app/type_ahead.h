#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <deque>
#include <functional>

#include "app/typed_input.h"

namespace keppora::app {

// What the cashier types while a store call waits is kept, in order, and handed on once the
// operation that made the call has returned, as if typed then: each key goes to the control
// that has the focus at that moment in the window it was typed in, so points typed after a
// card's Enter land in the points box, whose Enter adds them to that card. A window opened in
// between (a message box of the operation) is never given them: they wait until it is closed.
// A close request from the window system during the wait is kept the same way and honoured in
// its turn.
//
// A key that cannot be handed on (the buffer is full, its window closed, a command such as F8
// pressed before the counter caught up, a key that would click a button) is refused together
// with the rest of the box's keys that went with it: the box is left as it was, the cashier is
// told which keys were not taken (with a beep), and every key after it is refused too until
// the cashier has stopped typing for a moment: they were typed for where the refused ones would
// have led. So no number is ever cut short and no key goes to another box than the one the
// cashier meant.
//
// Clicks, wheel turns and drops during a wait are dropped: a change is never started twice.
class TypeAhead final : public QObject {
    Q_OBJECT

  public:
    // Key presses the buffer holds: a few card scans with their points.
    static constexpr int kCapacity = 64;
    // How long the cashier must stop typing before keys are taken again after a refusal.
    static constexpr std::chrono::milliseconds kQuietAfterRefusal{1000};

    // Tells the cashier, with a beep, what was not taken: the window the keys were typed in
    // (null when it is gone) and the line to show.
    using Teller = std::function<void(QWidget* typedIn, const QString& line)>;

    explicit TypeAhead(Teller tell);
    ~TypeAhead() override;

    // While one lives, a store call waits: what is typed is kept.
    class Hold {
      public:
        explicit Hold(TypeAhead& typeAhead);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        TypeAhead& typeAhead_;
    };

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Refusal { TooMany, NotNow, WindowGone, Button };

    void BeginWait();
    void EndWait();
    // Whether input for this window is to be kept or refused rather than passed on now.
    bool Intercepts(QWidget* window);
    void Take(TypedInput input, bool command);
    void Deliver();
    bool Blocked(const QWidget& window) const;
    void EndRefusingOnceQuiet();
    void StartRefusing(QWidget* window, Refusal why);
    // Says what was not taken so far, and waits for the cashier to stop typing from now.
    void Tell();
    // The kept keys of the box being typed into when a key was refused at the end of the buffer.
    void DropFieldInProgress(QWidget* window);
    // Every kept key of the window, refused at its turn.
    void DropKeptOf(QWidget* window);
    void Keep(TypedInput input);
    TypedInput TakeNext();

    Teller tell_;
    std::deque<TypedInput> kept_;
    int keptKeys_ = 0;
    int waits_ = 0;
    // The event loop's depth where the operation that waits was started: the kept input is
    // handed on only back there, once it has returned.
    int deliverLevel_ = 0;
    bool delivering_ = false;
    QTimer retry_;

    bool refusing_ = false;
    QPointer<QWidget> refusingWindow_;
    Refusal refusal_ = Refusal::TooMany;
    QString notTaken_;
    QElapsedTimer sinceRefused_;
};

}  // namespace keppora::app
