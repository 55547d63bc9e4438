#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "app/counter_operations.h"
#include "app/enter_key_filter.h"
#include "platform/gui/qt_screen.h"
#include "store/store_paths.h"

namespace Ui {
class MainWindow;
}

namespace keppora::app {

// The counter's window. It is created hidden, with its clock already ticking; StartUp asks for
// the administrator password and shows it.
class MainWindow final : public QWidget {
    Q_OBJECT

  public:
    MainWindow(std::string dataFolder, CounterOperations operations);
    ~MainWindow() override;

    // The window's created step: forms the store's paths once and asks for the password in a
    // modal dialog, or, when the member file holds none yet, has one set. True once the window
    // is shown; false when the dialog was closed otherwise: the program is then to end at
    // once, with nothing shown or written.
    bool StartUp();

    // ClockTimer's tick: ClockLabel shows the current time.
    void UpdateClock();

  private:
    void WireEvents();
    void Run(CounterOperation CounterOperations::*operation);

    std::unique_ptr<Ui::MainWindow> ui_;
    std::string dataFolder_;
    CounterOperations operations_;
    StorePaths paths_;
    gui::QtScreen screen_;
    EnterKeyFilter enterKeys_;
    QTimer clockTimer_;
};

}  // namespace keppora::app
