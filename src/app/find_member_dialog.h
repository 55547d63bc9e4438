#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/enter_key_filter.h"
#include "store/member_finder.h"
#include "store/store.h"

namespace Ui {
class FindMemberDialog;
}

namespace keppora::app {

// 查找会员: finding a member without the card. The list shows the members whose name, phone or
// card number holds what is typed, or whose name it spells in pinyin (zs for 张三), by card
// number. Enter, in the box or the list, or a
// double-click on a row chooses that member and closes the dialog as accepted; Escape and every
// other way out reject it, choosing nobody.
class FindMemberDialog final : public QDialog {
    Q_OBJECT

  public:
    // At most this many rows are shown; a line below the list tells how many more matched.
    static constexpr std::size_t kMostRows = 200;

    FindMemberDialog(std::unique_ptr<MemberFinder> search, QWidget* parent);
    ~FindMemberDialog() override;

    // The chosen member's card, once the dialog was accepted.
    const std::string& chosenCard() const { return chosenCard_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowMatches(const QString& typed);
    void Choose(int row);

    std::unique_ptr<Ui::FindMemberDialog> ui_;
    std::unique_ptr<MemberFinder> search_;
    std::vector<std::string> shownCards_;
    std::string chosenCard_;
    EnterKeyFilter enterKeys_;
};

// Opens 查找会员 over the window on the members as the store holds them now. The card the
// cashier chose; nothing when the dialog was closed otherwise, or when the store could not be
// read, which is told in a message.
std::optional<std::string> ChooseMember(QWidget& parent, Store& store);

}  // namespace keppora::app
