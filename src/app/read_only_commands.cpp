/*
 * Runs --report and then each asked-for export without a window, each result written to stdout,
 * members before ledger. The first read or write that fails returns what FailOnTerminal gives, so
 * later exports in the list are not tried. The report's heading carries `where`, plus the shop
 * when --shop names one.
 */
#include "app/read_only_commands.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/terminal.h"
#include "store/report_text.h"
#include "store/shop_report.h"

namespace keppora::app {

int RunReadOnlyCommands(const CommandLine& command, Store& store, const std::string& where) {
    // With --shop only that shop's figures are read; otherwise the whole store's. Both are read as
    // of Today().
    if (command.report) {
        const Result<ShopReport> report = command.shop
                                              ? store.ReadReportOfShop(Today(), *command.shop)
                                              : store.ReadReport(Today());
        if (!report.ok()) {
            return FailOnTerminal(report.reason());
        }
        const std::string shop = command.shop ? "，门店 " + *command.shop : "";
        WriteToTerminal(stdout, "统计（" + where + shop + "）\n\n" + ReportText(*report));
    }
    // Pointers to the command's optionals let one loop handle both kinds and skip any export not
    // asked for.
    const std::pair<ExportKind, const std::optional<std::string>*> exports[] = {
        {ExportKind::Members, &command.exportMembers}, {ExportKind::Ledger, &command.exportLedger}};
    for (const auto& [kind, file] : exports) {
        if (!*file) {
            continue;
        }
        const Result<Exported> written = store.Export(kind, **file, command.force);
        if (!written.ok()) {
            // Only a reason beginning with kFileAlreadyThere gets the hint to add --force.
            const bool taken = written.reason().starts_with(kFileAlreadyThere);
            return FailOnTerminal(written.reason() + (taken ? "\n要覆盖它，请加上 --force。" : ""));
        }
        WriteToTerminal(stdout, ExportedText(kind, *written, **file) + "\n");
        // The note goes to stderr, so stdout keeps only the lines that tell what was written.
        if (const std::string note = NotWholeNote(written->notWhole); !note.empty()) {
            WriteToTerminal(stderr, "keppora：" + note + "\n");
        }
    }
    return 0;
}

}  // namespace keppora::app
