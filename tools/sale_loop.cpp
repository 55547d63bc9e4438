// Sales in a tight loop on a data folder, to be killed at random (scripts/crash-test.sh), and
// the check afterwards that no sale lost or doubled a record.
//
//   keppora_sale_loop make DIR CARDS   a shop of CARDS members with 0 points and no entries
//   keppora_sale_loop sell DIR SEED    adds 1 to 9 points to random cards until killed
//   keppora_sale_loop check DIR        finishes an interrupted sale, then checks every file;
//                                      exit 0 only when nothing is lost, doubled or cut
//   keppora_sale_loop steps DIR        kills each kind of change after each of its steps
//                                      (kill_each_step.h); exit 0 only when every kill left
//                                      the change wholly made or wholly not made
//   keppora_sale_loop kill-at DIR N S  one of those runs: change N, killed after step S

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kill_each_step.h"
#include "platform/change_key.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/numbers.h"
#include "platform/process.h"
#include "platform/text.h"
#include "store/folder/folder_store.h"
#include "store/folder/ledger_lines.h"

namespace keppora {
namespace {

constexpr int kFirstCard = 8880000;

std::string Gbk(std::string_view text) {
    return EncodeGbk(text).bytes;
}

std::string Card(int index) {
    return std::to_string(kFirstCard + index);
}

// The shop the kills start from: written plainly, since no kill comes before it is whole and a
// flush for each of its thousand files only slowed every run.
bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int Make(const std::string& folder, int cards) {
    std::string members = "[999999]\r\n" + Gbk("密码") + "=pw\r\n";
    for (int i = 0; i < cards; ++i) {
        members += "[" + Card(i) + "]\r\n" + Gbk("姓名=会员") + std::to_string(i) + "\r\n" +
                   Gbk("积分") + "=0\r\n";
        if (!Write(folder + "/" + Card(i) + ".txt", Gbk("+0积分 \r\n"))) {
            return 1;
        }
    }
    return Write(folder + "/vip.ini", members) && Write(folder + "/账目明细.txt", "") ? 0 : 1;
}

int Sell(const std::string& folder, unsigned seed) {
    // Told, so the crash test can count the sales that a kill interrupted and this run finishes.
    if (PathExists(folder + "/.keppora.journal")) {
        std::printf("interrupted sale found\n");
        std::fflush(stdout);
    }
    FolderStore store(folder);
    const Result<bool> password = store.HasPassword();
    if (!password.ok()) {
        return 1;
    }
    int cards = 0;
    while (PathExists(folder + "/" + Card(cards) + ".txt")) {
        ++cards;
    }
    std::mt19937 random(seed);
    for (;;) {
        const std::string card = Card(static_cast<int>(random() % static_cast<unsigned>(cards)));
        const Result<CardRecord> found = store.LookUp(card);
        if (!found.ok()) {
            std::fprintf(stderr, "%s\n", found.reason().c_str());
            return 1;
        }
        const int points = 1 + static_cast<int>(random() % 9);
        const Result<Saved> sale = store.AddPoints({EntryKind::Addition,
                                                    card,
                                                    found->member.points,
                                                    std::to_string(points),
                                                    {},
                                                    CurrentTime(),
                                                    NewChangeKey()});
        if (!sale.ok() || !sale->records.ok()) {
            std::fprintf(stderr, "%s\n",
                         (sale.ok() ? sale->records : sale.status()).reason().c_str());
            return 1;
        }
    }
}

// The points of each "+N积分  当前时间：…" line of a history, and how many lines have no such
// shape.
struct HistorySum {
    long points = 0;
    long sales = 0;
    long odd = 0;
};

HistorySum SumHistory(const std::string& bytes) {
    const std::string start = Gbk("+0积分 \r\n");
    const std::string middle = Gbk("积分  当前时间：");
    HistorySum sum;
    std::size_t at = bytes.starts_with(start) ? start.size() : 0;
    if (at == 0) {
        ++sum.odd;
    }
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            ++sum.odd;  // a line without its end: cut short
            break;
        }
        const std::string_view line(bytes.data() + at, end - at);
        const std::size_t mark = line.find(middle);
        const ParsedInteger points =
            ToInteger(line.substr(1, mark == std::string::npos ? 0 : mark - 1));
        if (!line.starts_with("+") || mark == std::string::npos || !points.whole()) {
            ++sum.odd;
        } else {
            sum.points += points.value;
            ++sum.sales;
        }
        at = end + 2;
    }
    return sum;
}

int Check(const std::string& folder) {
    FolderStore store(folder);
    if (Status recovered = store.Recover(); !recovered.ok()) {
        std::fprintf(stderr, "recovery failed: %s\n", recovered.reason().c_str());
        return 1;
    }
    long balances = 0, historyPoints = 0, historySales = 0, oddHistoryLines = 0;
    long cardsOff = 0;
    for (int i = 0; PathExists(folder + "/" + Card(i) + ".txt"); ++i) {
        const Result<CardRecord> card = store.LookUp(Card(i));
        const Result<FileContent> history = ReadWholeFile(folder + "/" + Card(i) + ".txt");
        if (!card.ok() || !history.ok()) {
            return 1;
        }
        const long balance = ToInteger(card->member.points).value;
        const HistorySum sum = SumHistory(history->bytes);
        balances += balance;
        historyPoints += sum.points;
        historySales += sum.sales;
        oddHistoryLines += sum.odd;
        cardsOff += balance != sum.points ? 1 : 0;
    }
    const Result<FileContent> ledger = ReadWholeFile(folder + "/账目明细.txt");
    if (!ledger.ok()) {
        return 1;
    }
    long ledgerPoints = 0, ledgerLines = 0;
    const std::size_t unreadable = ForEachLedgerLine(ledger->bytes, [&](const LedgerLine& line) {
        ledgerPoints += line.points;
        ++ledgerLines;
    });
    const bool ledgerEndsWhole = ledger->bytes.empty() || ledger->bytes.ends_with("\r\n");
    std::printf(
        "sales recorded: %ld in the histories, %ld in the ledger\n"
        "points: %ld in the balances, %ld in the histories, %ld in the ledger\n"
        "cards whose balance differs from their history: %ld\n"
        "lines cut short or of another shape: %ld in the histories, %zu in the ledger%s\n",
        historySales, ledgerLines, balances, historyPoints, ledgerPoints, cardsOff, oddHistoryLines,
        unreadable, ledgerEndsWhole ? "" : " (the ledger ends mid-line)");
    const bool whole = balances == historyPoints && balances == ledgerPoints &&
                       historySales == ledgerLines && cardsOff == 0 && oddHistoryLines == 0 &&
                       unreadable == 0 && ledgerEndsWhole;
    std::printf("%s\n", whole ? "every sale whole" : "RECORDS LOST, DOUBLED OR CUT");
    return whole ? 0 : 1;
}

}  // namespace
}  // namespace keppora

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments = keppora::ProgramArguments(argc, argv);
    const std::string mode = arguments.size() > 2 ? arguments[1] : "";
    const std::size_t count = arguments.size();
    if (mode == "make" && count == 4) {
        return keppora::Make(arguments[2], std::atoi(arguments[3].c_str()));
    }
    if (mode == "sell" && count == 4) {
        return keppora::Sell(arguments[2], static_cast<unsigned>(std::atoi(arguments[3].c_str())));
    }
    if (mode == "check" && count == 3) {
        return keppora::Check(arguments[2]);
    }
    if (mode == "steps" && count == 3) {
        return keppora::KillAfterEachStep(arguments[2]);
    }
    if (mode == "kill-at" && count == 5) {
        return keppora::MakeChangeKilledAt(arguments[2], std::stoul(arguments[3]),
                                           std::atoi(arguments[4].c_str()));
    }
    std::fprintf(stderr,
                 "usage: keppora_sale_loop make DIR CARDS | sell DIR SEED | check DIR | steps DIR"
                 " | kill-at DIR CHANGE STEP\n");
    return 2;
}
