/*
 * Translates the word a database answers a change with into a ChangeAnswer, and a ChangeAnswer
 * into the Status the caller reports. Saved and Done are success. A changed total and a later
 * entry fail as ChangedSince, and a taken key fails as Taken. Every other answer is a refusal, and
 * the message for bad points depends on the operation that was asked.
 */
#include "store/change_answers.h"

#include <array>
#include <string>
#include <utility>

namespace keppora {
namespace {

// Words match exactly; a word not listed here gives no answer.
constexpr std::array<std::pair<std::string_view, ChangeAnswer>, 18> kWords = {{
    {"saved", ChangeAnswer::Saved},
    {"done", ChangeAnswer::Done},
    {"changed", ChangeAnswer::Changed},
    {"taken", ChangeAnswer::Taken},
    {"short", ChangeAnswer::Short},
    {"out_of_range", ChangeAnswer::OutOfRange},
    {"not_whole", ChangeAnswer::NotWhole},
    {"bad_points", ChangeAnswer::BadPoints},
    {"bad_card", ChangeAnswer::BadCard},
    {"bad_text", ChangeAnswer::BadText},
    {"no_entry", ChangeAnswer::NoEntry},
    {"taken_back", ChangeAnswer::TakenBack},
    {"not_last", ChangeAnswer::NotLast},
    {"unknown_card", ChangeAnswer::UnknownCard},
    {"no_total_seen", ChangeAnswer::NoTotalSeen},
    {"not_positive", ChangeAnswer::NotPositive},
    {"bad_key", ChangeAnswer::BadKey},
    {"bad_time", ChangeAnswer::BadTime},
}};

// The message names what was typed: a redemption's cost, an enrolment's opening points, or plain
// points for an addition or a take-back.
std::string_view NotWholePoints(ChangeOperation operation) {
    switch (operation) {
        case ChangeOperation::Redemption:
            return kNotWholeCostMessage;
        case ChangeOperation::Enrolment:
            return kNotWholeOpeningMessage;
        case ChangeOperation::Addition:
        case ChangeOperation::TakeBack:
            break;
    }
    return kNotWholePointsMessage;
}

// Every refusal carries Failure::Refused, which keeps it apart from ChangedSince and Taken.
Status Refused(std::string_view words) {
    return Status::Fail(Failure::Refused, std::string(words));
}

}  // namespace

std::optional<ChangeAnswer> AnswerNamed(std::string_view word) {
    for (const auto& [name, answer] : kWords) {
        if (name == word) {
            return answer;
        }
    }
    return std::nullopt;
}

Status RefusalFor(ChangeAnswer answer, ChangeOperation operation) {
    switch (answer) {
        case ChangeAnswer::Saved:
        case ChangeAnswer::Done:
            return Status::Ok();
        case ChangeAnswer::Changed:
            return Status::Fail(Failure::ChangedSince, std::string(kTotalChangedReason));
        // NotLast is reported as ChangedSince, like a changed total, but with its own reason.
        case ChangeAnswer::NotLast:
            return Status::Fail(Failure::ChangedSince, "这一笔之后这张卡又有了新的记录");
        case ChangeAnswer::Taken:
            return Status::Fail(Failure::Taken, std::string(kTakenReason));
        case ChangeAnswer::Short:
            return Refused(kShortMessage);
        case ChangeAnswer::OutOfRange:
            return Refused(kOutOfRangeMessage);
        case ChangeAnswer::NotWhole:
            return Refused(kNotWholeTotalMessage);
        case ChangeAnswer::BadPoints:
            return Refused(NotWholePoints(operation));
        case ChangeAnswer::BadCard:
            return Refused("这个卡号不能使用");
        case ChangeAnswer::BadText:
            return Refused(
                "有不能保存的文字（GBK 编码里没有的字、换行等控制字符，或者太长），无法保存");
        case ChangeAnswer::NoEntry:
            return Refused("找不到要撤销的这一笔。");
        case ChangeAnswer::TakenBack:
            return Refused("这一笔已经撤销过了。");
        case ChangeAnswer::UnknownCard:
            return Refused("没有这张卡：请先查询卡号，确认后再加积分。");
        case ChangeAnswer::NoTotalSeen:
            return Refused("不知道当前积分，不能兑换或撤销：请先查询这张卡。");
        case ChangeAnswer::NotPositive:
            return Refused(kNotPositiveMessage);
        case ChangeAnswer::BadKey:
            return Refused("这一笔的编号不对，数据库没有收下。");
        case ChangeAnswer::BadTime:
            return Refused(
                "这一笔记下的时间不对（比数据库的时钟晚，或者比这台收银台上次连上数据库早一个星期以"
                "上），"
                "数据库没有收下。");
    }
    // Reached only with a value outside the listed answers, since every case above returns.
    return Status::Fail("未知的回答");
}

}  // namespace keppora
