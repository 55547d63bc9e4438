#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/enter_key_filter.h"
#include "app/newest_search.h"
#include "store/member_finder.h"

namespace Ui {
class FindMemberDialog;
}

namespace keppora::app {

// 查找会员: finding a member without the card. The list shows the members whose name, phone or
// card number holds what is typed, or whose name it spells in pinyin (zs for 张三), by card
// number. The store is asked off the window's thread (NewestSearch), so typing never waits for
// it; while the list is behind the text, Enter and the keys that move through the list wait for
// it, in order, so Enter takes the first member for what was typed. Enter, in the box or the
// list, or a double-click on a row chooses that member and closes the dialog as accepted; Escape
// and every other way out reject it, choosing nobody.
class FindMemberDialog final : public QDialog {
    Q_OBJECT

  public:
    // At most this many rows are shown; a line below the list tells how many more matched.
    static constexpr std::size_t kMostRows = 200;

    // `run` runs a call on the store's own thread (WaitingStore::RunAside).
    FindMemberDialog(std::shared_ptr<const MemberFinder> search, NewestSearch::Runner run,
                     QWidget* parent);
    ~FindMemberDialog() override;

    // The chosen member's card, once the dialog was accepted.
    const std::string& chosenCard() const { return chosenCard_; }

    // Whether the list is for an older text than the one typed: the store has not answered yet.
    bool listBehind() const { return search_.behind(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowMatches(const Result<MemberMatches>& found);
    // The keys held while the list was behind, now that it shows what was typed.
    void PressHeldKeys();
    void Choose(int row);

    std::unique_ptr<Ui::FindMemberDialog> ui_;
    NewestSearch search_;
    std::vector<std::pair<QPointer<QWidget>, int>> heldKeys_;  // where each was pressed
    std::vector<std::string> shownCards_;
    std::string chosenCard_;
    EnterKeyFilter enterKeys_;
};

class WaitingStore;

// Opens 查找会员 over the window on the members as the store holds them, asking it at each
// keystroke. The card the cashier chose; nothing when the dialog was closed otherwise, or when
// the store could not be opened, which is told in a message.
std::optional<std::string> ChooseMember(QWidget& parent, WaitingStore& store);

}  // namespace keppora::app
