#include "app/find_member_dialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <utility>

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
    if (matches.more > 0) {
        return QStringLiteral("另有 %1 位会员也符合，请再多输入几个字。").arg(matches.more);
    }
    if (matches.shown.empty() && !typed.trimmed().isEmpty()) {
        return QStringLiteral("没有找到符合的会员。");
    }
    return {};
}

bool MovesThroughTheList(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown;
}

}  // namespace

FindMemberDialog::FindMemberDialog(std::unique_ptr<MemberFinder> search, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FindMemberDialog>()), search_(std::move(search)) {
    ui_->setupUi(this);
    gui::SetUpEditBoxes(*this);
    QHeaderView& header = *ui_->memberList->horizontalHeader();
    header.resizeSection(0, 96);
    header.resizeSection(1, 120);
    header.resizeSection(2, 136);

    connect(ui_->memberSearchBox, &QLineEdit::textChanged, this, &FindMemberDialog::ShowMatches);
    connect(ui_->memberList, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { Choose(row); });
    const auto chooseCurrent = [this] { Choose(ui_->memberList->currentRow()); };
    enterKeys_.Watch(*ui_->memberSearchBox, chooseCurrent);
    enterKeys_.Watch(*ui_->memberList, chooseCurrent);
    ui_->memberSearchBox->installEventFilter(this);

    ShowMatches({});
    ui_->memberSearchBox->setFocus();
}

FindMemberDialog::~FindMemberDialog() = default;

// Up and Down in the search box move through the list, so the hands stay on the keys.
bool FindMemberDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->memberSearchBox && event->type() == QEvent::KeyPress &&
        MovesThroughTheList(static_cast<QKeyEvent*>(event)->key())) {
        QCoreApplication::sendEvent(ui_->memberList, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FindMemberDialog::ShowMatches(const QString& typed) {
    const MemberMatches matches = search_->Find(typed.toStdString(), kMostRows);
    QTableWidget& list = *ui_->memberList;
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
    ui_->moreMembersLabel->setText(MoreMembersText(matches, typed));
}

void FindMemberDialog::Choose(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= shownCards_.size()) {
        return;  // nobody to choose: the dialog stays
    }
    chosenCard_ = shownCards_[static_cast<std::size_t>(row)];
    gui::DestroyWindow(*this);
}

std::optional<std::string> ChooseMember(QWidget& parent, Store& store) {
    Result<std::unique_ptr<MemberFinder>> search = store.OpenMemberSearch();
    if (!search.ok()) {
        gui::MessageBox(search.reason(), MessageKind::Error, kErrorTitle);
        return std::nullopt;
    }
    FindMemberDialog dialog(std::move(search).value(), &parent);
    if (!gui::LoadWindow(dialog)) {
        return std::nullopt;
    }
    return dialog.chosenCard();
}

}  // namespace keppora::app
