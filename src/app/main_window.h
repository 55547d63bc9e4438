#pragma once

#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/counter_operations.h"
#include "app/enter_key_filter.h"
#include "app/waiting_offline_counter.h"
#include "app/waiting_store.h"
#include "counter/counter.h"
#include "platform/gui/qt_screen.h"
#include "store/offline/offline_state.h"
#include "store/store.h"

namespace Ui {
class MainWindow;
}

namespace keppora::app {

// The counter's window. It is created hidden, with its controls and its clock already ticking,
// or with them made only once the sign-in succeeds (Controls::AtSignIn); StartUp asks for the
// administrator password and shows it. Every store call of the window and of the dialogs
// it opens runs off the window's thread (WaitingStore); what the cashier types meanwhile is
// handed on once the operation has returned (TypeAhead), and what could not be is said in the
// status line. Closing the window ends the store first, saying so should that take a while.
class MainWindow final : public QWidget {
    Q_OBJECT

  public:
    // When the window's controls are made. The program's start makes them only after the
    // sign-in, so the dialog shows without waiting for the window's forty-odd controls, their
    // style sheets and its icon; tests look into them at once.
    enum class Controls { AtOnce, AtSignIn };

    // `offline`, for a store that keeps additions while its server is out of reach (it may be
    // the store itself, which the window then owns): the status line says so at every tick of
    // the clock, and F9 lists the kept additions the server refused.
    MainWindow(std::unique_ptr<Store> store, CounterOperations operations,
               OfflineCounter* offline = nullptr, Controls controls = Controls::AtOnce);
    // On the data folder's files.
    MainWindow(const std::string& dataFolder, CounterOperations operations);
    ~MainWindow() override;

    // The window's created step: asks for the password in a modal dialog, or, when the store
    // holds none yet, has one set. True once the window
    // is shown; false when the dialog was closed otherwise: the program is then to end at
    // once, with nothing shown or written.
    bool StartUp();

    // ClockTimer's tick: ClockLabel shows the current time, and the status line what the
    // offline counter says, unless a store call has the line.
    void UpdateClock();

    // The clock that the window shows and that stamps every entry; tests stop it.
    void SetClock(std::function<DateTime()> clock) { counter_.clock = std::move(clock); }

    // A command beyond the counter's buttons: run by its key anywhere in the window and, when
    // it has a menu text, from CardEntryBox's right-click menu too, below the box's own items.
    void AddCommand(const QString& menuText, const QKeySequence& key, std::function<void()> run);

    // Does what Enter in the box does: its operation, if any, then the focus move, if any.
    void PressEnterIn(std::string_view box);

    Store& store() { return *store_; }

    // How long the line saying which keys were not taken stands.
    static constexpr std::chrono::seconds kNotTakenShown{20};

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void MakeControls();
    void WireEvents();
    void Run(CounterOperation CounterOperations::*operation);
    void ShowCardEntryMenu(const QPoint& position);
    void FindMember();
    void ShowReport();
    void ShowRefused();
    QLabel* StatusLine();
    void ShowOfflineLine();
    void ShowNotTaken(QWidget* typedIn, const QString& line);

    std::unique_ptr<Ui::MainWindow> ui_;
    std::unique_ptr<WaitingStore> store_;
    OfflineCounter* offline_;
    std::unique_ptr<WaitingOfflineCounter> waitingOffline_;  // F9's list, off the window's thread
    CounterOperations operations_;
    Counter counter_;
    gui::QtScreen screen_;
    EnterKeyFilter enterKeys_;
    QList<QAction*> cardEntryCommands_;
    QTimer clockTimer_;
    QString notTaken_;  // shown in the status line since notTakenShown_
    QElapsedTimer notTakenShown_;
};

}  // namespace keppora::app
