// Writes a shop's data folder of the size asked for, as the benchmarks' shop is made: a member
// file, a history file for each member and a ledger. For measuring the import of a large shop.
// Usage: keppora_make_shop FOLDER MEMBERS LEDGER_LINES

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "member_file_fixture.h"
#include "report_fixture.h"

int main(int argc, char** argv) {
    using namespace keppora;
    if (argc != 4) {
        std::fprintf(stderr, "usage: keppora_make_shop FOLDER MEMBERS LEDGER_LINES\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int members = std::atoi(argv[2]);
    const int lines = std::atoi(argv[3]);
    std::filesystem::create_directories(folder);
    const StorePaths paths = MakeStorePaths(folder);
    bench::WriteFileOrExit(paths.iniPath, bench::MemberFileBytes(members));
    const std::string history = bench::Gbk("老顾客") + "+0" + bench::Gbk("积分") + " \r\n";
    for (int i = 0; i < members; ++i) {
        bench::WriteFileOrExit(HistoryPath(paths, std::to_string(bench::kFirstCard + i)), history);
    }
    // The ledger in pieces, so that a ledger of hundreds of megabytes is never held whole here.
    std::FILE* ledger = std::fopen(paths.ledgerPath.c_str(), "wb");
    constexpr int kPiece = 100000;
    for (int written = 0; ledger != nullptr && written < lines; written += kPiece) {
        const std::string bytes = bench::LedgerBytes(std::min(kPiece, lines - written));
        std::fwrite(bytes.data(), 1, bytes.size(), ledger);
    }
    if (ledger == nullptr || std::fclose(ledger) != 0) {
        std::fprintf(stderr, "keppora_make_shop: cannot write %s\n", paths.ledgerPath.c_str());
        return 1;
    }
    return 0;
}
