#pragma once

#include <QHash>
#include <QObject>
#include <QWidget>
#include <functional>

namespace keppora::app {

// Runs an action when Enter (Return or the keypad's Enter, with any modifier) is pressed in a
// watched box. The key then goes no further: a several-line box gets no line break from it.
class EnterKeyFilter final : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    void Watch(QWidget& box, std::function<void()> action);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QHash<QObject*, std::function<void()>> actions_;
};

}  // namespace keppora::app
