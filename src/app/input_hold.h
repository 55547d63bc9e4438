#pragma once

#include <QObject>

namespace keppora::app {

// While it lives, no key, click, wheel turn, shortcut or close request reaches any window of
// the program: each is dropped, not kept for later, so nothing typed while the counter waits
// runs once the answer is there. Everything else goes on: the windows repaint and the clock
// ticks.
class InputHold final : public QObject {
    Q_OBJECT

  public:
    InputHold();
    ~InputHold() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace keppora::app
