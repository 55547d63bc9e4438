// A folder sale against the least its durability costs, timed in one process on one disk: a
// sale through the folder store (a look-up's total, then Store::AddPoints: the journal, the
// member file replaced, the history and ledger lines appended and flushed, the journal
// removed), and then the same flushed writes of the same sizes with none of the sale's reading,
// checking or editing. Alternately, so a busy moment falls on both; prints the medians and their
// ratio. Built for Linux and for Windows (scripts/windows/sale-bench.sh runs it under Wine).
//
//   keppora_sale_timing FOLDER [ROUNDS]     FOLDER is made, and must not exist yet

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/atomic_write.h"
#include "platform/change_key.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text.h"
#include "store/data_folder.h"
#include "store/folder/folder_store.h"

namespace keppora {
namespace {

using Clock = std::chrono::steady_clock;

std::string Gbk(std::string_view text) {
    return EncodeGbk(text).bytes;
}

// A shop of 1 000 members, the card sold to near the end of the member file.
bool MakeShop(const std::string& folder) {
    std::string members = Gbk("[999999]\r\n密码=1234\r\n");
    for (int card = 8880001; card <= 8881000; ++card) {
        members +=
            Gbk("[" + std::to_string(card) + "]\r\n姓名=张三\r\n手机=13800000000\r\n积分=0\r\n");
    }
    return MakeOwnFolder(folder).ok() &&
           WriteNewFile(JoinPath(folder, kMemberFileName), members, 0600).ok() &&
           WriteNewFile(JoinPath(folder, kLedgerFileName), "", 0600).ok() &&
           WriteNewFile(JoinPath(folder, "8880990.txt"), Gbk("老顾客"), 0600).ok();
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Run(const std::string& folder, int rounds) {
    if (!MakeShop(folder)) {
        std::fprintf(stderr, "cannot make the shop in %s\n", folder.c_str());
        return 1;
    }
    FolderStore store(folder);
    const StorePaths& paths = store.paths();
    const std::string card = "8880990";
    const std::string line = Gbk("+1积分  当前时间：2026年12月13日9时5分3秒");
    const std::string journal(260, 'j');  // a sale's journal is about this long
    const std::string journalPath = JoinPath(folder, "floor.journal");
    const Result<Folder> opened = Folder::Open(folder);
    if (!opened.ok()) {
        std::fprintf(stderr, "%s\n", opened.reason().c_str());
        return 1;
    }
    std::vector<double> sales;
    std::vector<double> floors;
    for (int round = 0; round < rounds; ++round) {
        const auto saleStart = Clock::now();
        const Result<Saved> sale = store.AddPoints({EntryKind::Addition,
                                                    card,
                                                    std::to_string(round),
                                                    "1",
                                                    {},
                                                    CurrentTime(),
                                                    NewChangeKey()});
        const auto saleEnd = Clock::now();
        if (!sale.ok() || !sale->records.ok()) {
            std::fprintf(stderr, "the sale failed\n");
            return 1;
        }
        const Result<FileContent> members = ReadWholeFile(paths.iniPath);
        const auto floorStart = Clock::now();
        File history = OpenForAppending(*opened, HistoryFileName(card));
        File ledger = OpenForAppending(*opened, kLedgerFileName);
        if (!members.ok() || !ReplaceFileAtomically(journalPath, journal).ok() ||
            !ReplaceFileAtomically(paths.iniPath, members->bytes).ok() ||
            !WriteTextLine(history, line).ok() || !WriteTextLine(ledger, line).ok() ||
            !RemoveFromFolder(*opened, "floor.journal").ok()) {
            std::fprintf(stderr, "a write failed\n");
            return 1;
        }
        floors.push_back(Milliseconds(Clock::now() - floorStart));
        sales.push_back(Milliseconds(saleEnd - saleStart));
    }
    const double sale = Median(sales);
    const double floor = Median(floors);
    std::printf(
        "medians of %d rounds: a sale %.3f ms, its flushed writes alone %.3f ms, ratio %.2f\n",
        rounds, sale, floor, sale / floor);
    return 0;
}

}  // namespace
}  // namespace keppora

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments = keppora::ProgramArguments(argc, argv);
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: keppora_sale_timing FOLDER [ROUNDS]\n");
        return 2;
    }
    return keppora::Run(arguments[1],
                        arguments.size() == 3 ? std::atoi(arguments[2].c_str()) : 200);
}
