#pragma once

// A main window without a toolkit: controls are a map of role name to text, messages are
// recorded, and a test may act while a message is "on screen".

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "counter/counter.h"
#include "counter/roles.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "store/entries.h"
#include "store/folder/folder_store.h"

namespace keppora::testing {

struct Message {
    std::string text;
    MessageKind kind;
    std::string title;
    bool operator==(const Message&) const = default;
};

class FakeScreen : public Screen {
  public:
    std::map<std::string, std::string, std::less<>> controls = {
        {std::string(role::kCardEntryBox), "8880"},
        {std::string(role::kClockLabel), "当前时间："},
    };
    std::vector<Message> messages;  // questions too, with kMessageYesNo
    bool answer = false;            // to every question
    std::string focus;
    std::function<void()> whileMessageShows;

    std::string Text(std::string_view role) const override {
        auto found = controls.find(role);
        return found == controls.end() ? "" : found->second;
    }
    void SetText(std::string_view role, std::string_view text) override {
        controls[std::string(role)] = text;
    }
    void SetFocus(std::string_view role) override { focus = role; }
    void AppendText(std::string_view role, std::string_view text) override {
        controls[std::string(role)] += text;
    }
    void MessageBox(std::string_view text, MessageKind kind, std::string_view title) override {
        messages.push_back({std::string(text), kind, std::string(title)});
        if (whileMessageShows) {
            whileMessageShows();
        }
    }
    bool Ask(std::string_view question, std::string_view title) override {
        MessageBox(question, MessageKind::Question, title);
        return answer;
    }

    // The controls and the counter's card as a look-up of this card leaves them.
    void ShowCard(Counter& counter, std::string_view card, std::string_view points) {
        SetText(role::kCardEntryBox, card);
        SetText(role::kCardBox, card);
        SetText(role::kCurrentPointsBox, points);
        SetText(role::kPointsBanner, points);
        counter.shown =
            ShownCard{std::string(card), Text(role::kNameBox), std::string(points), std::nullopt};
    }
};

inline Message Refusal(std::string text) {
    return {std::move(text), MessageKind::Error, "错误"};
}

inline Message Told(std::string text, std::string title) {
    return {std::move(text), MessageKind::Information, std::move(title)};
}

// Moments of one morning, so that entries have known time stamps: 9:05 and `second` seconds.
inline DateTime At(int second) {
    return DateTime{2026, 12, 13, 9, 5, second};
}

// The time stamp of At(second) as the entries hold it, in GBK.
inline std::string StampGbk(int second) {
    return EncodeGbk(TimeStamp(At(second))).bytes;
}

// A folder store on the folder and a counter on it whose clock stands at At(1); the store's
// backups follow the counter's clock. Today's backup is made already, so that faults hit the
// operation's own writes.
struct CounterOnFolder {
    explicit CounterOnFolder(const std::string& folder)
        : store(folder, FolderStore::Options{std::chrono::milliseconds(200),
                                             [this] { return counter.clock(); }}),
          counter(store) {
        counter.clock = [] { return At(1); };
        std::filesystem::create_directories(folder + "/备份/2026-12-13");
    }
    FolderStore store;
    Counter counter;
    const StorePaths& paths = store.paths();
};

}  // namespace keppora::testing
