#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/status.h"
#include "store/member_finder.h"

namespace keppora::app {

// Asks a member search off the window's thread, keystroke by keystroke, and hands back only the
// answer for the newest text: a text typed over before its turn comes is not asked at all, and an
// answer for a text typed over meanwhile is dropped, however late it comes. So the window never
// waits on the store, a slow link makes no more round trips than the keys typed, and the list
// never goes back to an older text.
class NewestSearch final {
  public:
    // Runs a call on the store's own thread, after the calls handed to it before.
    using Runner = std::function<void(std::function<void()>)>;
    using Show = std::function<void(const Result<MemberMatches>&)>;

    // `show` is called on `receiver`'s thread, while `receiver` lives.
    NewestSearch(std::shared_ptr<const MemberFinder> finder, std::size_t limit, Runner run,
                 QObject& receiver, Show show);
    // No answer is handed on once it has gone; a call already running ends on its own.
    ~NewestSearch();
    NewestSearch(const NewestSearch&) = delete;
    NewestSearch& operator=(const NewestSearch&) = delete;

    // Asks for `typed`, dropping whatever was asked before and not yet shown.
    void Ask(std::string typed);

    // Whether the newest text asked is not answered yet: what is shown is for an older one.
    bool behind() const { return asked_ != shown_; }

  private:
    struct Mailbox;

    void Answered(std::uint64_t asked, const Result<MemberMatches>& found);

    std::shared_ptr<const MemberFinder> finder_;
    std::size_t limit_;
    Runner run_;
    Show show_;
    std::shared_ptr<Mailbox> mailbox_;
    std::uint64_t asked_ = 0;
    std::uint64_t shown_ = 0;
};

}  // namespace keppora::app
