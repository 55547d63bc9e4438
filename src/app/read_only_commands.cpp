#include "app/read_only_commands.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "store/report_text.h"
#include "store/shop_report.h"

namespace keppora::app {
namespace {

constexpr int kFailed = 1;

// Our text is UTF-8 throughout, as a terminal on Debian expects it.
void Write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

int Fail(const std::string& reason) {
    Write(stderr, "keppora：" + reason + "\n");
    return kFailed;
}

}  // namespace

int RunReadOnlyCommands(const CommandLine& command, Store& store, const std::string& where) {
    if (command.report) {
        const Result<ShopReport> report = command.shop
                                              ? store.ReadReportOfShop(Today(), *command.shop)
                                              : store.ReadReport(Today());
        if (!report.ok()) {
            return Fail(report.reason());
        }
        const std::string shop = command.shop ? "，门店 " + *command.shop : "";
        Write(stdout, "统计（" + where + shop + "）\n\n" + ReportText(*report));
    }
    const std::pair<ExportKind, const std::optional<std::string>*> exports[] = {
        {ExportKind::Members, &command.exportMembers}, {ExportKind::Ledger, &command.exportLedger}};
    for (const auto& [kind, file] : exports) {
        if (!*file) {
            continue;
        }
        const Result<Exported> written = store.Export(kind, **file, command.force);
        if (!written.ok()) {
            const bool taken = written.reason().starts_with(kFileAlreadyThere);
            return Fail(written.reason() + (taken ? "\n要覆盖它，请加上 --force。" : ""));
        }
        Write(stdout, ExportedText(kind, *written, **file) + "\n");
        if (const std::string note = NotWholeNote(written->notWhole); !note.empty()) {
            Write(stderr, "keppora：" + note + "\n");
        }
    }
    return 0;
}

}  // namespace keppora::app
