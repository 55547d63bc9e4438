#include "app/newest_search.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace keppora::app {

// What the store's thread and the window's share: the number of the newest text asked, and
// where to hand answers to, until the search is gone.
struct NewestSearch::Mailbox {
    std::atomic<std::uint64_t> newest{0};
    std::mutex mutex;
    QObject* receiver = nullptr;
    NewestSearch* search = nullptr;
};

NewestSearch::NewestSearch(std::shared_ptr<const MemberFinder> finder, std::size_t limit,
                           Runner run, QObject& receiver, Show show)
    : finder_(std::move(finder)),
      limit_(limit),
      run_(std::move(run)),
      show_(std::move(show)),
      mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->receiver = &receiver;
    mailbox_->search = this;
}

NewestSearch::~NewestSearch() {
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->receiver = nullptr;
    mailbox_->search = nullptr;
}

void NewestSearch::Ask(std::string typed) {
    const std::uint64_t asked = ++asked_;
    mailbox_->newest = asked;
    run_([mailbox = mailbox_, finder = finder_, limit = limit_, typed = std::move(typed), asked] {
        if (mailbox->newest != asked) {
            return;  // typed over before its turn: never asked
        }
        auto found = std::make_shared<const Result<MemberMatches>>(
            finder->Find(typed, limit, kMoreCountedAtMost));
        const std::lock_guard lock(mailbox->mutex);
        if (mailbox->receiver == nullptr) {
            return;
        }
        // Queued to the receiver, whose events are dropped should it go before they come.
        QMetaObject::invokeMethod(
            mailbox->receiver,
            [search = mailbox->search, asked, found] { search->Answered(asked, *found); },
            Qt::QueuedConnection);
    });
}

void NewestSearch::Answered(std::uint64_t asked, const Result<MemberMatches>& found) {
    if (asked != asked_) {
        return;  // for a text typed over since
    }
    shown_ = asked;
    show_(found);
}

}  // namespace keppora::app
