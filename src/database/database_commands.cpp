/*
 * Carries out the owner's database commands at a terminal without a window. RunCommand opens one
 * store with command waits. Init builds the schema directly. Every other command upgrades the
 * schema first and then goes to its handler. Each handler prints what it did to stdout and returns
 * 0, or returns the exit code FailOnTerminal gives. CheckBooks and Upgrade first run SetupRefused,
 * which stops them while the server's permission problems remain and prints the SQL that mends
 * them.
 */
#include "database/database_commands.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/terminal.h"
#include "store/postgres/chain_admin.h"
#include "store/postgres/folder_export.h"
#include "store/postgres/folder_import.h"
#include "store/postgres/pg_schema.h"
#include "store/postgres/pg_store.h"

namespace keppora::database {
namespace {

// Returned when the books do not balance, even though nothing failed to run.
constexpr int kUnbalanced = 1;  // as a failure

// Reached before RunCommand's UpgradeSchema, since there are no tables to upgrade yet.
int InitDatabase(PgStore& store) {
    if (Status made = store.CreateSchema(); !made.ok()) {
        return FailOnTerminal(made.reason());
    }
    WriteToTerminal(stdout, "已在" + store.Describe() + " 里建立 Keppora 的表。\n");
    return 0;
}

int ImportFolder(PgStore& store, const std::string& folder) {
    const Result<pg::Imported> imported = pg::ImportFolder(store.connection(), folder);
    if (!imported.ok()) {
        return FailOnTerminal(imported.reason());
    }
    // The part about the password is added only when the import reports one.
    WriteToTerminal(stdout, "已导入到" + store.Describe() + "：" +
                                std::to_string(imported->members) + " 位会员，" +
                                std::to_string(imported->histories) + " 个备注文件，" +
                                std::to_string(imported->ledgerLines) + " 行账目" +
                                (imported->password ? "，管理密码（只存散列值）" : "") + "。\n");
    return 0;
}

int ExportFolder(PgStore& store, const std::string& folder) {
    const Result<pg::ExportedFolder> exported = pg::ExportFolder(store.connection(), folder);
    if (!exported.ok()) {
        return FailOnTerminal(exported.reason());
    }
    WriteToTerminal(stdout, "已导出到 " + folder + "：" + std::to_string(exported->members) +
                                " 位会员，" + std::to_string(exported->histories) +
                                " 个备注文件，" + std::to_string(exported->ledgerLines) +
                                " 行账目。管理密码没有导出，第一次打开这个文件夹时重新设置。\n");
    return 0;
}

// What of the server's set-up would let a counter's login reach past its functions, told with
// the SQL that mends it: the exit code then, nothing when all is well.
std::optional<int> SetupRefused(PgStore& store) {
    // If the problems cannot be read, that also stops the caller. The optional holds an exit code
    // in both stopping cases, and only nullopt lets the command go on.
    const Result<std::vector<pg::SetupProblem>> problems = pg::SetupProblems(store.connection());
    if (!problems.ok()) {
        return FailOnTerminal(problems.reason());
    }
    if (problems->empty()) {
        return std::nullopt;
    }
    std::string told = "数据库的权限设置不安全，Keppora 没有继续：\n";
    std::string mends;
    // Problems and mends are gathered in two texts, so every problem is printed before any SQL, in
    // the same order.
    for (const pg::SetupProblem& problem : *problems) {
        told += "  " + problem.problem + "\n";
        mends += "  " + problem.mend + "\n";
    }
    return FailOnTerminal(told + "请店主或数据库的超级用户先运行下面的 SQL，然后再核对：\n" +
                          mends);
}

int CheckBooks(PgStore& store) {
    // The books are read only after the set-up passes.
    if (const std::optional<int> refused = SetupRefused(store)) {
        return *refused;
    }
    const Result<pg::BooksCheck> check = pg::CheckBooks(store.connection());
    if (!check.ok()) {
        return FailOnTerminal(check.reason());
    }
    // Stays empty when no login entered a wrong password, and is appended to both the balanced and
    // the unbalanced report.
    std::string guesses;
    if (!check->wrongPasswords.empty()) {
        guesses = "最近 24 小时输错管理密码的登录名：\n";
        for (const pg::WrongPasswords& login : check->wrongPasswords) {
            // For example, login "till2" with 3 tries gives "  till2：3 次，最后一次 …" followed by its
            // application, and an address only when one is known.
            guesses += "  " + login.login + "：" + std::to_string(login.count) + " 次，最后一次 " +
                       login.last + "，" + login.application +
                       (login.address.empty() ? "" : "，地址 " + login.address) + "\n";
        }
    }
    const std::string counted =
        std::to_string(check->cards) + " 张卡，" + std::to_string(check->entries) + " 条记录";
    // A balanced check returns 0 even when wrong-password logins are listed.
    if (check->unbalanced.empty()) {
        WriteToTerminal(
            stdout, "账目相符：每张卡的积分都等于它的记录之和（" + counted + "）。\n" + guesses);
        return 0;
    }
    std::string told = "账目不符：这些卡的积分不等于它们的记录之和（" + counted + "）：\n";
    for (const pg::UnbalancedCard& card : check->unbalanced) {
        told += "  卡 " + card.card + "：积分 " + std::to_string(card.balance) + "，记录之和 " +
                std::to_string(card.entries) + "\n";
    }
    // The mismatch list goes to stdout like the balanced report, but the exit code marks it.
    WriteToTerminal(stdout, told + guesses);
    return kUnbalanced;
}

int Upgrade(PgStore& store) {
    // Upgraded already, as every command of the owner's is; the set-up is told all the same.
    if (const std::optional<int> refused = SetupRefused(store)) {
        return *refused;
    }
    WriteToTerminal(stdout, store.Describe() + " 里的表是这个版本的 Keppora 的（版本 " +
                                std::to_string(pg::Migrations().size()) + "）。\n");
    return 0;
}

int AddCounter(PgStore& store, const std::string& role, const std::string& shop) {
    if (Status added = pg::AddCounter(store.connection(), role, shop); !added.ok()) {
        return FailOnTerminal(added.reason());
    }
    WriteToTerminal(stdout,
                    "收银台 " + role + " 属于门店 " + shop + "：它以后的每一笔都记在这个门店。\n");
    return 0;
}

}  // namespace

int RunCommand(const std::string& conninfo, const Command& command) {
    // Opened before the dispatch, so every command runs on the same store.
    PgStore store(conninfo, pg::kCommandWaits);
    if (command.action == Command::Action::Init) {
        return InitDatabase(store);
    }
    // The tables are checked, and upgraded when older, first: the owner's commands are the only
    // ones that change them.
    if (Status ready = store.UpgradeSchema(); !ready.ok()) {
        return FailOnTerminal(ready.reason());
    }
    // Init cannot arrive here because it returned above. Its case only breaks out to the internal
    // error below.
    switch (command.action) {
        case Command::Action::ImportFolder:
            return ImportFolder(store, command.folder);
        case Command::Action::ExportFolder:
            return ExportFolder(store, command.folder);
        case Command::Action::CheckBooks:
            return CheckBooks(store);
        case Command::Action::AddCounter:
            return AddCounter(store, command.counter, command.shop);
        case Command::Action::Upgrade:
            return Upgrade(store);
        case Command::Action::Init:
            break;
    }
    return FailOnTerminal("内部错误：不是数据库的命令");
}

}  // namespace keppora::database
