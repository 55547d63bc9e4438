/*
 * Builds the member search dialog around a NewestSearch. Each edit of the search box asks it
 * again, and its answers come back through ShowMatches. ShowMatches refills the four-column list,
 * remembers the card of each row and replays the navigation or Enter keys held while the answer
 * was pending. Choose takes a row's card and destroys the window. ChooseMember opens the store's
 * finder, runs the dialog through LoadWindow and returns the chosen card.
 */
#include "app/find_member_dialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <utility>

#include "app/waiting_store.h"
#include "counter/counter_messages.h"
#include "platform/gui/edit_boxes.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/windows.h"
#include "platform/screen.h"
#include "ui_find_member_dialog.h"

namespace keppora::app {
namespace {

QTableWidgetItem* Cell(const std::string& text) {
    auto* item = new QTableWidgetItem(gui::ToQString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The line below the list: how many matched beyond the rows shown, or that nobody did.
QString MoreMembersText(const MemberMatches& matches, const QString& typed) {
    // moreBeyond selects the "more than" wording and is checked before the plain count.
    if (matches.moreBeyond) {
        return QStringLiteral("另有 %1 多位会员也符合，请再多输入几个字。").arg(matches.more);
    }
    if (matches.more > 0) {
        return QStringLiteral("另有 %1 位会员也符合，请再多输入几个字。").arg(matches.more);
    }
    // No rows while something is typed; an empty or blank box with no rows shows no line.
    if (matches.shown.empty() && !typed.trimmed().isEmpty()) {
        return QStringLiteral("没有找到符合的会员。");
    }
    return {};
}

bool MovesThroughTheList(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown;
}

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

FindMemberDialog::FindMemberDialog(std::shared_ptr<const MemberFinder> search,
                                   NewestSearch::Runner run, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FindMemberDialog>()),
      search_(std::move(search), kMostRows, std::move(run), *this,
              [this](const Result<MemberMatches>& found) { ShowMatches(found); }) {
    ui_->setupUi(this);
    gui::SetUpEditBoxes(*this);
    QHeaderView& header = *ui_->memberList->horizontalHeader();
    // Pixel widths for columns 0 to 2, which ShowMatches fills with card, name and phone.
    header.resizeSection(0, 96);
    header.resizeSection(1, 120);
    header.resizeSection(2, 136);

    connect(ui_->memberSearchBox, &QLineEdit::textChanged, this,
            [this](const QString& typed) { search_.Ask(typed.toStdString()); });
    connect(ui_->memberList, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { Choose(row); });
    // currentRow is -1 when the list is empty, which Choose ignores.
    const auto chooseCurrent = [this] { Choose(ui_->memberList->currentRow()); };
    enterKeys_.Watch(*ui_->memberSearchBox, chooseCurrent);
    enterKeys_.Watch(*ui_->memberList, chooseCurrent);
    // After the Enter filter, so that this one sees Enter first.
    ui_->memberSearchBox->installEventFilter(this);
    ui_->memberList->installEventFilter(this);

    search_.Ask({});
    ui_->memberSearchBox->setFocus();
}

FindMemberDialog::~FindMemberDialog() = default;

// Up and Down in the search box move through the list, so the hands stay on the keys. While the
// list is behind the text, they and Enter wait for it.
bool FindMemberDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress ||
        (watched != ui_->memberSearchBox && watched != ui_->memberList)) {
        return QDialog::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (!MovesThroughTheList(key) && !IsEnter(key)) {
        return false;
    }
    // Once any key is held, later ones queue too even if the list has caught up, so their order is
    // kept. For example, Down, Down, Enter typed before the answer are replayed as two moves and
    // then a choice.
    if (search_.behind() || !heldKeys_.empty()) {
        heldKeys_.emplace_back(static_cast<QWidget*>(watched), key);
        return true;
    }
    // Arrow and page keys from the box are forwarded to the list. Enter falls through to
    // EnterKeyFilter, which chooses the current row.
    if (watched == ui_->memberSearchBox && MovesThroughTheList(key)) {
        QCoreApplication::sendEvent(ui_->memberList, event);
        return true;
    }
    return false;
}

void FindMemberDialog::PressHeldKeys() {
    std::vector<std::pair<QPointer<QWidget>, int>> held;
    // Swapped out first, so a key that is held again during the replay lands in a fresh queue
    // rather than in the one being walked.
    held.swap(heldKeys_);
    for (const auto& [widget, key] : held) {
        if (widget == nullptr || !isVisible()) {
            return;  // chosen meanwhile: the keys after it were for a dialog that is gone
        }
        // Sent with no modifiers, since only the key is read by both filters.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
    }
}

void FindMemberDialog::ShowMatches(const Result<MemberMatches>& found) {
    if (!found.ok()) {
        // Nothing to choose from: the list was for another text, and Enter would take its member.
        ui_->memberList->setRowCount(0);
        shownCards_.clear();
        // Held keys are dropped, not replayed, so no queued Enter can act on the emptied list.
        heldKeys_.clear();
        ui_->moreMembersLabel->setText(gui::ToQString(found.reason()));
        return;
    }
    const MemberMatches& matches = *found;
    QTableWidget& list = *ui_->memberList;
    // Cleared before resizing so that no item from the previous answer stays in the kept rows.
    list.setRowCount(0);
    list.setRowCount(static_cast<int>(matches.shown.size()));
    shownCards_.clear();
    for (std::size_t i = 0; i < matches.shown.size(); ++i) {
        const FoundMember& member = matches.shown[i];
        const int row = static_cast<int>(i);
        list.setItem(row, 0, Cell(member.card));
        list.setItem(row, 1, Cell(member.name));
        list.setItem(row, 2, Cell(member.phone));
        list.setItem(row, 3, Cell(member.points));
        shownCards_.push_back(member.card);
    }
    if (!matches.shown.empty()) {
        list.setCurrentCell(0, 0);  // Enter takes the first row straight away
    }
    ui_->moreMembersLabel->setText(MoreMembersText(matches, ui_->memberSearchBox->text()));
    PressHeldKeys();
}

void FindMemberDialog::Choose(int row) {
    // Guards the -1 of an empty list and a row past the remembered cards, such as a double-click
    // after a failed answer cleared them.
    if (row < 0 || static_cast<std::size_t>(row) >= shownCards_.size()) {
        return;  // nobody to choose: the dialog stays
    }
    chosenCard_ = shownCards_[static_cast<std::size_t>(row)];
    gui::DestroyWindow(*this);
}

std::optional<std::string> ChooseMember(QWidget& parent, WaitingStore& store) {
    // The finder is opened before the dialog exists; on failure an error is shown and the dialog
    // is never made.
    Result<std::unique_ptr<MemberFinder>> search = store.OpenMemberSearch();
    if (!search.ok()) {
        gui::MessageBox(search.reason(), MessageKind::Error, kErrorTitle);
        return std::nullopt;
    }
    FindMemberDialog dialog(
        std::move(search).value(),
        [&store](std::function<void()> call) { store.RunAside(std::move(call)); }, &parent);
    if (!gui::LoadWindow(dialog)) {
        return std::nullopt;
    }
    return dialog.chosenCard();
}

}  // namespace keppora::app
