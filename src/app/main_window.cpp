#include "app/main_window.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <string_view>
#include <utility>

#include "app/find_member_dialog.h"
#include "app/maker_link.h"
#include "app/offline_line.h"
#include "app/password_dialog.h"
#include "app/refused_list_window.h"
#include "app/report_window.h"
#include "app/setup_password_dialog.h"
#include "counter/counter_messages.h"
#include "counter/roles.h"
#include "platform/clock.h"
#include "platform/gui/edit_boxes.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/windows.h"
#include "platform/screen.h"
#include "store/entries.h"
#include "store/folder/folder_store.h"
#include "ui_main_window.h"

// The icon lives in a static library's resources, which the linker keeps only when asked for.
static void LoadResources() {
    Q_INIT_RESOURCE(keppora);
}

namespace keppora::app {
namespace {

// Enter in these boxes runs the operation, if any, and then moves the focus, if a box is named.
struct EnterKeyStep {
    std::string_view box;
    CounterOperation CounterOperations::*operation;
    std::string_view focusAfter;
};
constexpr EnterKeyStep kEnterKeySteps[] = {
    {role::kCardEntryBox, &CounterOperations::lookUpCard, role::kPointsToAddBox},
    {role::kPointsToAddBox, &CounterOperations::addPoints, {}},
    {role::kNewCardBox, nullptr, role::kNewNameBox},
    {role::kNewNameBox, nullptr, role::kNewPhoneBox},
    {role::kNewPhoneBox, nullptr, role::kOpeningPointsBox},
    {role::kOpeningPointsBox, nullptr, role::kNewRemarkBox},
    {role::kNewRemarkBox, &CounterOperations::enrolMember, {}},
};

// A click runs the same operation as Enter in the box beside the button; the focus stays.
struct ButtonStep {
    std::string_view button;
    CounterOperation CounterOperations::*operation;
};
constexpr ButtonStep kButtonSteps[] = {
    {role::kLookUpButton, &CounterOperations::lookUpCard},
    {role::kAddPointsButton, &CounterOperations::addPoints},
    {role::kRedeemButton, &CounterOperations::redeemPoints},
    {role::kEnrolButton, &CounterOperations::enrolMember},
};

template <typename Control>
Control& Find(QWidget& window, std::string_view role) {
    auto* control = window.findChild<Control*>(gui::ToQString(role));
    Q_ASSERT_X(control != nullptr, "MainWindow", "a control of the wiring is missing");
    return *control;
}

// The button of the operation that runs is disabled until the operation returns, so that a
// second click cannot start it again. Disabling moves the focus on when the button had it (a
// click gives it), so it gets it back unless the operation moved it.
class DisabledWhileRunning {
  public:
    explicit DisabledWhileRunning(QPushButton* button) : button_(button) {
        if (button_ == nullptr) {
            return;
        }
        hadFocus_ = button_->window()->focusWidget() == button_;
        button_->setEnabled(false);
        focusMovedTo_ = button_->window()->focusWidget();
    }
    ~DisabledWhileRunning() {
        if (button_ == nullptr) {
            return;
        }
        button_->setEnabled(true);
        if (hadFocus_ && button_->window()->focusWidget() == focusMovedTo_) {
            button_->setFocus();
        }
    }
    DisabledWhileRunning(const DisabledWhileRunning&) = delete;
    DisabledWhileRunning& operator=(const DisabledWhileRunning&) = delete;

  private:
    QPointer<QPushButton> button_;
    bool hadFocus_ = false;
    QPointer<QWidget> focusMovedTo_;
};

void SetColour(QLabel& label, const QColor& colour) {
    if (label.palette().color(QPalette::WindowText) != colour) {
        QPalette palette = label.palette();
        palette.setColor(QPalette::WindowText, colour);
        label.setPalette(palette);
    }
}

const QColor kAlertColour(255, 0, 0);

}  // namespace

MainWindow::MainWindow(const std::string& dataFolder, CounterOperations operations)
    : MainWindow(std::make_unique<FolderStore>(dataFolder), std::move(operations)) {}

MainWindow::MainWindow(std::unique_ptr<Store> store, CounterOperations operations,
                       OfflineCounter* offline, Controls controls)
    : store_(std::make_unique<WaitingStore>(
          std::move(store), [this] { return StatusLine(); },
          [this](QWidget* typedIn, const QString& line) { ShowNotTaken(typedIn, line); })),
      offline_(offline),
      operations_(std::move(operations)),
      counter_(*store_),
      screen_(*this),
      clockTimer_(this) {
    // F8: Ctrl+Z stays the edit boxes' own undo of typing.
    AddCommand(QStringLiteral("撤销上一笔…"), QKeySequence(Qt::Key_F8),
               [this] { Run(&CounterOperations::undoLastEntry); });
    AddCommand(QStringLiteral("查找会员…"), QKeySequence(Qt::CTRL | Qt::Key_F),
               [this] { FindMember(); });
    // No menu text: the shop's figures are no card's business.
    AddCommand(QString(), QKeySequence(Qt::CTRL | Qt::Key_T), [this] { ShowReport(); });
    if (offline_ != nullptr) {
        waitingOffline_ = std::make_unique<WaitingOfflineCounter>(*offline_, *store_);
        AddCommand(QStringLiteral("未能加上的积分…"), QKeySequence(Qt::Key_F9),
                   [this] { ShowRefused(); });
    }
    clockTimer_.setObjectName(gui::ToQString(role::kClockTimer));
    connect(&clockTimer_, &QTimer::timeout, this, &MainWindow::UpdateClock);
    if (controls == Controls::AtOnce) {
        MakeControls();
    }
}

void MainWindow::MakeControls() {
    if (ui_ != nullptr) {
        return;
    }
    ui_ = std::make_unique<Ui::MainWindow>();
    LoadResources();
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    move(50, 50);
    gui::SetUpEditBoxes(*this);
    ui_->makerLink->setText(MakerLinkHtml());
    ui_->makerLink->setAccessibleName(MakerLinkCaption());
    ui_->cardEntryBox->setFocus();
    ui_->cardEntryBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_->cardEntryBox, &QWidget::customContextMenuRequested, this,
            &MainWindow::ShowCardEntryMenu);
    WireEvents();
    ShowOfflineLine();
    clockTimer_.start(1000);
}

MainWindow::~MainWindow() = default;

void MainWindow::WireEvents() {
    for (const EnterKeyStep& step : kEnterKeySteps) {
        enterKeys_.Watch(Find<QWidget>(*this, step.box), [this, step] { PressEnterIn(step.box); });
    }
    for (const ButtonStep& step : kButtonSteps) {
        connect(&Find<QPushButton>(*this, step.button), &QPushButton::clicked, this,
                [this, step] { Run(step.operation); });
    }
}

void MainWindow::PressEnterIn(std::string_view box) {
    for (const EnterKeyStep& step : kEnterKeySteps) {
        if (step.box != box) {
            continue;
        }
        if (step.operation != nullptr) {
            Run(step.operation);
        }
        if (!step.focusAfter.empty()) {
            screen_.SetFocus(step.focusAfter);
        }
    }
}

void MainWindow::AddCommand(const QString& menuText, const QKeySequence& key,
                            std::function<void()> run) {
    auto* action = new QAction(menuText, this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, std::move(run));
    addAction(action);
    if (!menuText.isEmpty()) {
        cardEntryCommands_.append(action);
    }
}

void MainWindow::ShowCardEntryMenu(const QPoint& position) {
    std::unique_ptr<QMenu> menu(ui_->cardEntryBox->createStandardContextMenu());
    if (!cardEntryCommands_.isEmpty()) {
        menu->addSeparator();
        menu->addActions(cardEntryCommands_);
    }
    menu->exec(ui_->cardEntryBox->mapToGlobal(position));
}

// The chosen member is looked up as if the cashier had typed the card and pressed Enter. A card
// longer than CardEntryBox holds would be cut short and so find another card: it is refused.
void MainWindow::FindMember() {
    const std::optional<std::string> card = ChooseMember(*this, *store_);
    if (!card) {
        return;
    }
    const QString text = gui::ToQString(*card);
    if (text.size() > ui_->cardEntryBox->maxLength()) {
        gui::MessageBox("卡号太长，输入卡号框放不下：" + *card, MessageKind::Error, kErrorTitle);
        return;
    }
    ui_->cardEntryBox->setText(text);
    PressEnterIn(role::kCardEntryBox);
}

// 统计 stands beside the counter, which goes on working. There is one at a time: Ctrl+T again
// reads the files anew and brings it to the front.
void MainWindow::ShowReport() {
    auto* report = findChild<ReportWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (report == nullptr) {
        report = new ReportWindow(*store_, &AskForExportPath, this);
    }
    if (!report->Refresh()) {
        report->hide();  // figures that could not be read again would mislead
        return;
    }
    report->show();
    report->raise();
    report->activateWindow();
}

// One list at a time, beside the counter: F9 again reads it anew and brings it to the front.
void MainWindow::ShowRefused() {
    auto* list = findChild<RefusedListWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (list == nullptr) {
        list = new RefusedListWindow(*waitingOffline_, *store_, &AskForRefusedExportPath, this);
    }
    if (!list->Refresh()) {
        list->hide();
        return;
    }
    list->show();
    list->raise();
    list->activateWindow();
}

void MainWindow::Run(CounterOperation CounterOperations::*operation) {
    const CounterOperation& run = operations_.*operation;
    if (!run) {
        return;
    }
    QPushButton* button = nullptr;
    for (const ButtonStep& step : kButtonSteps) {
        if (step.operation == operation) {
            button = &Find<QPushButton>(*this, step.button);
        }
    }
    const DisabledWhileRunning disabled(button);
    run(screen_, counter_);
}

// The store ends first, with the window still up: a counter on a database finishes the batch
// of kept additions it is sending, which may take a few seconds, and the line says so.
void MainWindow::closeEvent(QCloseEvent* event) {
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            child->close();  // 统计 and the list of refused additions read the store
        }
    }
    const OfflineState state = offline_ != nullptr ? offline_->State() : OfflineState{};
    const bool sending = !state.offline && state.waiting > 0;
    clockTimer_.stop();
    offline_ = nullptr;  // it may be the store itself
    store_->Close(sending ? "正在送出本机记下的积分，送完这一批就关闭，请稍候…"
                          : "正在关闭，请稍候…");
    QWidget::closeEvent(event);
}

bool MainWindow::StartUp() {
    // A store that cannot be read goes to the sign-in, which tells why at every try.
    const Result<bool> hasPassword = store_->HasPassword();
    if (hasPassword.ok() && !*hasPassword) {
        SetupPasswordDialog dialog(*store_, [this] {
            MakeControls();
            show();
        });
        return gui::LoadWindow(dialog);
    }
    PasswordDialog dialog(*store_, [this] {
        MakeControls();
        show();
    });
    return gui::LoadWindow(dialog);
}

// The window in front says what the store waits for: a sign-in dialog, or 统计 beside the
// counter, when it has a status line; the counter's own otherwise.
QLabel* MainWindow::StatusLine() {
    for (QWidget* window : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (window != nullptr && window->isVisible()) {
            if (auto* line = window->findChild<QLabel*>(gui::ToQString(role::kStatusLine),
                                                        Qt::FindDirectChildrenOnly)) {
                return line;
            }
        }
    }
    return ui_ != nullptr ? ui_->statusLine : nullptr;
}

void MainWindow::UpdateClock() {
    screen_.SetText(role::kClockLabel, TimeStamp(counter_.clock()));
    ShowOfflineLine();
}

// The busy line has the status line while a store call waits, and puts back what it said when
// the call ends; the next tick brings it up to date. A line saying which keys were not taken
// stands for kNotTakenShown first.
void MainWindow::ShowOfflineLine() {
    if (ui_ == nullptr) {
        return;
    }
    QLabel& label = *ui_->statusLine;
    if (notTakenShown_.isValid()) {
        if (notTakenShown_.elapsed() < std::chrono::milliseconds(kNotTakenShown).count()) {
            return;
        }
        notTakenShown_.invalidate();
        if (label.text() == notTaken_) {
            label.clear();
            label.setToolTip({});
            SetColour(label, palette().color(QPalette::WindowText));
        }
    }
    if (offline_ == nullptr || store_->Waiting()) {
        return;
    }
    const OfflineLine line = OfflineLineOf(offline_->State());
    if (label.text() != line.text) {
        label.setText(line.text);
    }
    SetColour(label, line.alert ? kAlertColour : palette().color(QPalette::WindowText));
}

// In the status line of the window the keys were typed in, when it has one and is still open
// (a sign-in dialog, 统计), else in the counter's own, in red.
void MainWindow::ShowNotTaken(QWidget* typedIn, const QString& line) {
    QLabel* label = nullptr;
    if (typedIn != nullptr && typedIn != this && typedIn->isVisible()) {
        label = typedIn->findChild<QLabel*>(gui::ToQString(role::kStatusLine),
                                            Qt::FindDirectChildrenOnly);
    }
    if (label == nullptr) {
        if (ui_ == nullptr) {
            return;
        }
        label = ui_->statusLine;
    }
    // Cut to the line's width; the whole of it in the tooltip.
    const QString shown = label->fontMetrics().elidedText(line, Qt::ElideRight, label->width());
    if (ui_ != nullptr && label == ui_->statusLine) {
        notTaken_ = shown;
        notTakenShown_.start();
    }
    label->setText(shown);
    label->setToolTip(line);
    SetColour(*label, kAlertColour);
}

}  // namespace keppora::app
