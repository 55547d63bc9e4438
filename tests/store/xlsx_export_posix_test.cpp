// What only POSIX systems let a test do to the export: take every thread away from it.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <thread>

#include "common/gbk.h"
#include "common/store_rows.h"
#include "common/temp_folder.h"
#include "common/xlsx_reader.h"
#include "store/xlsx_export.h"

namespace keppora {
namespace {

using testing::FolderLedger;
using testing::Gbk;
using testing::TempFolder;
using testing::WrittenTo;
using testing::XlsxReader;

// With no thread to be had (the process limit is reached) the sheet is compressed on the
// exporting thread: the workbook is written whole and the program goes on.
TEST(LedgerXlsxTest, noThreadToBeHad_theWorkbookIsWrittenAllTheSame) {
    TempFolder out;
    ASSERT_EQ(chmod(out.path().c_str(), 0777), 0);  // for the child, which may not run as root
    const std::string path = out.File("账目.xlsx");
    constexpr int kLines = 20000;
    std::string ledger;
    for (int line = 1; line <= kLines; ++line) {
        ledger += Gbk(std::to_string(line) + "  当前时间：2026年1月2日3时4分5秒\r\n");
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The limit counts the processes of the real user and never holds root back.
        constexpr uid_t kNobody = 65534;
        if (getuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(3);
        }
        const rlimit one{1, 1};
        if (setrlimit(RLIMIT_NPROC, &one) != 0) {
            _exit(4);
        }
        try {
            std::thread([] {}).join();
            _exit(5);  // a thread could still be started: the test would show nothing
        } catch (const std::system_error&) {
        }
        const Result<Exported> written = WrittenTo(
            path, [&](FileHandle file) { return WriteLedgerXlsx(FolderLedger(ledger), file); });
        _exit(written.ok() && written->rows == kLines ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "stopped by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const XlsxReader book(path);
    ASSERT_TRUE(book.Intact());
    const std::string sheet = book.Sheet(1);
    EXPECT_NE(sheet.find("<c r=\"C20001\"><v>20000</v></c></row>"), std::string::npos);
    EXPECT_TRUE(sheet.ends_with("</worksheet>"));
}

}  // namespace
}  // namespace keppora
