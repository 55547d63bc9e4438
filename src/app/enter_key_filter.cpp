/*
 * Maps each watched widget to its action and becomes that widget's event filter; a Return or Enter
 * press on a mapped widget runs the action and is consumed.
 */
#include "app/enter_key_filter.h"

#include <QKeyEvent>
#include <utility>

namespace keppora::app {

void EnterKeyFilter::Watch(QWidget& box, std::function<void()> action) {
    // Watching a box again replaces its action.
    actions_.insert(&box, std::move(action));
    box.installEventFilter(this);
}

bool EnterKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        return false;
    }
    const auto action = actions_.constFind(watched);
    if (action == actions_.cend()) {
        return false;
    }
    (*action)();
    return true;
}

}  // namespace keppora::app
