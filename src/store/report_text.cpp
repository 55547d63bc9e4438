/*
 * Renders a ShopReport, and the outcome of an export, as Chinese UTF-8 text for a terminal.
 * ReportText writes the member count, the outstanding points, the members with no whole 积分, the
 * ranked top members, one line per report day through DayText, and then the ledger's state.
 * MemberLine joins a member's card, name and points with two spaces. ExportedText and NotWholeNote
 * give the short messages told after an export.
 */
#include "store/report_text.h"

#include <cstdio>

namespace keppora {
namespace {

std::string MemberLine(const ReportedMember& member) {
    return member.card + "  " + member.name + "  " + member.points;
}

}  // namespace

std::string DayText(std::chrono::year_month_day day) {
    // 64 bytes leaves ample room for the formatted day, and snprintf truncates rather than writes
    // past the buffer.
    char buffer[64];
    // Month and day go through unsigned with no padding, so month 3, day 5 prints as 3月5日.
    std::snprintf(buffer, sizeof buffer, "%d年%u月%u日", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return buffer;
}

std::string ReportText(const ShopReport& report) {
    std::string text = "会员人数：" + std::to_string(report.members) + "\n";
    text += "未兑换的积分合计：" + std::to_string(report.outstandingPoints) + "\n";
    text += "积分不是整数的会员：" + std::to_string(report.notWhole.size()) + "\n";
    for (const ReportedMember& member : report.notWhole) {
        text += "  " + MemberLine(member) + "\n";
    }
    text += "\n积分最多的十位会员（卡号  姓名  积分）：\n";
    for (std::size_t i = 0; i < report.top.size(); ++i) {
        // Ranks start at 1: the member at index 0 is printed as "1. ".
        text += "  " + std::to_string(i + 1) + ". " + MemberLine(report.top[i]) + "\n";
    }
    text += "\n最近 " + std::to_string(kReportDays) + " 天每天加的积分：\n";
    for (const DayPoints& day : report.days) {
        text += "  " + DayText(day.day) + "  " + std::to_string(day.points) + "\n";
    }
    text += "\n";
    // With no ledger file every day holds 0, so the text says why instead of giving a line count;
    // unreadable lines are mentioned only when there is at least one.
    if (!report.ledgerExists) {
        text += "没有账目文件，每天加的积分都是 0。\n";
    } else {
        text += "账目：" + std::to_string(report.ledgerEntries) + " 行";
        if (report.unreadableLines > 0) {
            text += "；另有 " + std::to_string(report.unreadableLines) + " 行无法识别，没有计入";
        }
        text += "。\n";
    }
    return text;
}

std::string ExportedText(ExportKind kind, const Exported& written, const std::string& path) {
    // A members export tells only its rows; a ledger export adds the lines it left out, but only
    // when there are some.
    if (kind == ExportKind::Members) {
        return "已导出 " + std::to_string(written.rows) + " 位会员：" + path;
    }
    std::string text = "已导出 " + std::to_string(written.rows) + " 行账目：" + path;
    if (written.unreadable > 0) {
        text += "\n另有 " + std::to_string(written.unreadable) + " 行无法识别，没有导出。";
    }
    return text;
}

std::string NotWholeNote(std::size_t notWhole) {
    if (notWhole == 0) {
        // Zero gives an empty string, so a caller can show nothing at all.
        return {};
    }
    return "有 " + std::to_string(notWhole) +
           " 位会员的积分不是整数，已按文字导出，求和时不会计入。";
}

}  // namespace keppora
