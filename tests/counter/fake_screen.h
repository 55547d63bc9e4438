#pragma once

// A main window without a toolkit: controls are a map of role name to text, messages are
// recorded, and a test may act while a message is "on screen".

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/roles.h"
#include "platform/screen.h"

namespace keppora::testing {

struct Message {
    std::string text;
    int flags;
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
    void MessageBox(std::string_view text, int flags, std::string_view title) override {
        messages.push_back({std::string(text), flags, std::string(title)});
        if (whileMessageShows) {
            whileMessageShows();
        }
    }
    bool Ask(std::string_view question, std::string_view title) override {
        MessageBox(question, kMessageYesNo, title);
        return answer;
    }

    // The controls as a look-up of this card leaves them.
    void ShowCard(std::string_view card, std::string_view points) {
        SetText(role::kCardEntryBox, card);
        SetText(role::kCardBox, card);
        SetText(role::kCurrentPointsBox, points);
        SetText(role::kPointsBanner, points);
    }
};

inline Message Refusal(std::string text) {
    return {std::move(text), 0, "错误"};
}

}  // namespace keppora::testing
