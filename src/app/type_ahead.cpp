/*
 * Runs the type-ahead buffer as an event filter on the whole application. While any Hold lives,
 * waits_ is above zero: key presses, input-method commits and close requests go into kept_ in
 * order, and clicks, wheel turns and drops are swallowed. When the last Hold ends, Deliver replays
 * kept_ through TypedInput::Deliver. It does so only once the event loop is back at deliverLevel_
 * and no other modal or popup is open, retrying every 10 ms until then. A refusal sets refusing_,
 * and every later key is refused until kQuietAfterRefusal passes with no refused key. Tell reports
 * what was lost through the Teller.
 */
#include "app/type_ahead.h"

#include <QApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace keppora::app {
namespace {

// The line tells at most this many characters of what was not taken; the rest is cut to "…".
constexpr int kToldKeys = 64;

// Key events may be sent to a QWindow rather than a widget, so it is matched back to its top-level
// widget. Anything else yields null, which is never intercepted.
QWidget* WindowOf(QObject* watched) {
    if (watched->isWidgetType()) {
        return static_cast<QWidget*>(watched)->window();
    }
    if (watched->isWindowType()) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->windowHandle() == watched) {
                return window;
            }
        }
    }
    return nullptr;
}

// Input that would start something anew: dropped while a call waits, never replayed.
bool IsPointing(QEvent::Type type) {
    switch (type) {
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Each nested exec, such as a dialog or a message box, raises this level by one.
int LoopLevel() {
    return QThread::currentThread()->loopLevel();
}

}  // namespace

// The timer is only set up here; EndWait and Deliver start it and stop it.
TypeAhead::TypeAhead(Teller tell) : tell_(std::move(tell)) {
    retry_.setInterval(10);
    connect(&retry_, &QTimer::timeout, this, &TypeAhead::Deliver);
    // The filter sees every event in the application; the destructor removes it.
    QCoreApplication::instance()->installEventFilter(this);
}

TypeAhead::~TypeAhead() {
    QCoreApplication::instance()->removeEventFilter(this);
}

TypeAhead::Hold::Hold(TypeAhead& typeAhead) : typeAhead_(typeAhead) {
    typeAhead_.BeginWait();
}

TypeAhead::Hold::~Hold() {
    typeAhead_.EndWait();
}

// A fresh level is recorded only when nothing is kept and no delivery runs. Otherwise the lowest
// level is kept. For example, keys kept during a wait at level 1 and then a new wait inside a
// message box at level 2 give min(1, 2) = 1, so the keys still wait for level 1.
void TypeAhead::BeginWait() {
    const int level = LoopLevel();
    deliverLevel_ = kept_.empty() && !delivering_ ? level : std::min(deliverLevel_, level);
    ++waits_;
}

// The zero-delay single shot tries delivery as soon as control is back in the event loop. The
// retry timer repeats the attempt while a nested loop is still running.
void TypeAhead::EndWait() {
    --waits_;
    if (waits_ == 0 && !kept_.empty()) {
        QTimer::singleShot(0, this, &TypeAhead::Deliver);
        retry_.start();
    }
}

bool TypeAhead::eventFilter(QObject* watched, QEvent* event) {
    // This is the fast path: with no wait, nothing kept and no refusal, every event passes
    // untouched.
    if (waits_ == 0 && kept_.empty() && !refusing_) {
        return false;
    }
    if (delivering_ && waits_ == 0) {
        return false;  // what handing on the kept input does, at once
    }
    const QEvent::Type type = event->type();
    switch (type) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            QWidget* window = WindowOf(watched);
            if (!Intercepts(window)) {
                return false;
            }
            // Only the press counts. Taken as the box's own key, a shortcut runs nothing now;
            // its press comes next and is judged.
            const auto& key = static_cast<const QKeyEvent&>(*event);
            // Releases, ShortcutOverride and presses of a bare modifier are swallowed without
            // being kept. A key that is not a typing key goes to Take as a command, which refuses
            // it.
            if (type == QEvent::KeyPress && !IsModifierOnly(key)) {
                Take(TypedInput::FromKey(window, key), !IsTypingKey(key));
            }
            event->accept();
            return true;
        }
        case QEvent::InputMethod: {
            QWidget* window = WindowOf(watched);
            if (!Intercepts(window)) {
                return false;
            }
            const QString commit = static_cast<const QInputMethodEvent&>(*event).commitString();
            // An empty commit string, as when text is still being composed, is swallowed without
            // being kept.
            if (!commit.isEmpty()) {
                Take(TypedInput::FromCommit(window, commit), false);
            }
            event->accept();
            return true;
        }
        case QEvent::Close: {
            // Only while the call waits. The program's own closes come the same way (a dialog's
            // accept closes it), but not then; and a window that a message box blocks gets no
            // close request from the window system.
            QWidget* window = WindowOf(watched);
            if (window == nullptr || waits_ == 0) {
                return false;
            }
            Keep(TypedInput::CloseOf(window));
            event->ignore();  // honoured in its turn
            return true;
        }
        default:
            // Pointing input is dropped only while a call waits. Once the wait is over, clicks
            // pass even while kept keys still wait for delivery.
            if (waits_ > 0 && IsPointing(type)) {
                event->accept();
                return true;
            }
            return false;
    }
}

// Returns true while a call waits, or while this window still has kept input, so later keys line
// up behind earlier ones instead of overtaking them.
bool TypeAhead::Intercepts(QWidget* window) {
    if (window == nullptr) {
        return false;
    }
    // A quiet period ends the refusal first, so a key typed after the pause is judged afresh.
    EndRefusingOnceQuiet();
    if (waits_ > 0 || std::any_of(kept_.begin(), kept_.end(),
                                  [&](const TypedInput& one) { return one.window == window; })) {
        return true;
    }
    // A message box that opened since takes its keys.
    return refusing_ && (window == refusingWindow_ || window != QApplication::activeModalWidget());
}

// A typing key is kept while fewer than kCapacity are held. Otherwise a command gives NotNow and a
// full buffer gives TooMany. For example, with 64 kept keys a digit is refused, and the keys typed
// since that window's last Enter, Tab or Escape are dropped with it. While refusing, every input
// only goes to the line.
void TypeAhead::Take(TypedInput input, bool command) {
    if (!refusing_) {
        if (!command && keptKeys_ < kCapacity) {
            Keep(std::move(input));
            return;
        }
        StartRefusing(input.window, command ? Refusal::NotNow : Refusal::TooMany);
        DropFieldInProgress(input.window);
    }
    notTaken_ += input.Described();
    Tell();
}

// Close requests are kept without counting against kCapacity.
void TypeAhead::Keep(TypedInput input) {
    if (input.IsTyping()) {
        ++keptKeys_;
    }
    kept_.push_back(std::move(input));
}

TypedInput TypeAhead::TakeNext() {
    TypedInput next = std::move(kept_.front());
    kept_.pop_front();
    if (next.IsTyping()) {
        --keptKeys_;
    }
    return next;
}

// The loop stops when a delivered key starts a new store call, which raises waits_ again. When the
// window is gone, its close requests are simply dropped and its keys are refused. When another
// modal or a popup is open, the loop breaks and the retry timer tries again.
void TypeAhead::Deliver() {
    if (delivering_ || waits_ > 0 || LoopLevel() > deliverLevel_) {
        return;  // the operation they waited for has not returned yet
    }
    delivering_ = true;
    while (!kept_.empty() && waits_ == 0) {
        QWidget* window = kept_.front().window;
        if (window == nullptr || !window->isVisible()) {
            if (kept_.front().kind == TypedInput::Kind::Close) {
                kept_.pop_front();  // nothing left to close
                continue;
            }
            StartRefusing(window, Refusal::WindowGone);
            DropKeptOf(window);
            continue;
        }
        if (Blocked(*window)) {
            break;
        }
        const TypedInput next = TakeNext();
        // Space or Enter on a button is refused rather than replayed, and the rest of that
        // window's keys go with it.
        if (next.ClicksButton()) {
            StartRefusing(window, Refusal::Button);
            notTaken_ += next.Described();
            DropKeptOf(window);
            continue;
        }
        next.Deliver();
    }
    // The timer stops only once nothing is left. Otherwise it keeps running, so a blocked delivery
    // is tried again.
    delivering_ = false;
    if (kept_.empty()) {
        retry_.stop();
    } else if (!retry_.isActive()) {
        retry_.start();
    }
}

// The window counts as blocked by a modal other than itself, or by any open popup such as a menu
// or a combo box list.
bool TypeAhead::Blocked(const QWidget& window) const {
    const QWidget* modal = QApplication::activeModalWidget();
    return (modal != nullptr && modal != &window) || QApplication::activePopupWidget() != nullptr;
}

// The quiet period is measured from the last Tell, which restarts sinceRefused_. Keys arriving
// every 600 ms keep the refusal going, while a 1000 ms pause ends it.
void TypeAhead::EndRefusingOnceQuiet() {
    if (refusing_ && sinceRefused_.elapsed() >= kQuietAfterRefusal.count()) {
        refusing_ = false;
    }
}

void TypeAhead::StartRefusing(QWidget* window, Refusal why) {
    EndRefusingOnceQuiet();
    if (refusing_) {
        return;  // the same burst: said on the same line
    }
    refusing_ = true;
    refusingWindow_ = window;
    refusal_ = why;
    // notTaken_ starts empty, so the line shows only this burst's keys.
    notTaken_.clear();
    QApplication::beep();
}

// The walk goes back from the end of kept_ while the last entry is this window's and does not end
// a field. Prepending keeps the typed order. For example, kept "123[回车]45" loses "45" and keeps
// "123[回车]".
void TypeAhead::DropFieldInProgress(QWidget* window) {
    QString dropped;
    while (!kept_.empty() && kept_.back().window == window && !kept_.back().EndsField()) {
        dropped.prepend(kept_.back().Described());
        if (kept_.back().IsTyping()) {
            --keptKeys_;
        }
        kept_.pop_back();
    }
    notTaken_ += dropped;
}

// With a gone window, the null pointer matches every entry whose window is gone, so all of those
// are refused at once.
void TypeAhead::DropKeptOf(QWidget* window) {
    for (auto one = kept_.begin(); one != kept_.end();) {
        if (one->window != window) {
            ++one;
            continue;
        }
        notTaken_ += one->Described();
        if (one->IsTyping()) {
            --keptKeys_;
        }
        one = kept_.erase(one);
    }
    Tell();
}

// The timer restarts even when there is no Teller, so the quiet period still applies.
void TypeAhead::Tell() {
    sinceRefused_.restart();
    if (!tell_) {
        return;
    }
    QString why;
    switch (refusal_) {
        case Refusal::TooMany:
            why = QStringLiteral("按得太快");
            break;
        case Refusal::NotNow:
            why = QStringLiteral("上一步还没做完");
            break;
        case Refusal::WindowGone:
            why = QStringLiteral("窗口已经关了");
            break;
        case Refusal::Button:
            why = QStringLiteral("按钮要用鼠标点");
            break;
    }
    // A line longer than 64 characters is cut to its first 63, followed by "…", which makes 64 in
    // all.
    const QString keys = notTaken_.size() > kToldKeys
                             ? notTaken_.left(kToldKeys - 1) + QStringLiteral("…")
                             : notTaken_;
    // The keys last: a line too long for its place loses the end of them.
    tell_(refusingWindow_, QStringLiteral("%1，没有收下，请重新输入：%2").arg(why, keys));
}

}  // namespace keppora::app
