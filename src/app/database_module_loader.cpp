/*
 * Finds the database module beside the running program or else in the install folder, binds its
 * entry, and accepts its table only when revision and version match this build. LoadDatabaseModule
 * keeps that first result, failure included, for the rest of the process.
 */
#include "app/database_module_loader.h"

#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/loadable_module.h"

namespace keppora::app {
namespace {

Result<const database::Module*> Load() {
    const std::string file = ModuleFileName(database::kModuleName);
    const std::string beside = JoinPath(RunDirectory(), file);
    const std::string installed = JoinPath(KEPPORA_MODULE_DIR, file);
    // The copy beside the program wins whenever that file exists, even if it then fails to load;
    // the installed one is not tried after it.
    const std::string& path = PathExists(beside) ? beside : installed;
    // Bound at once, so a module that lacks a library fails here rather than at a sale.
    const Result<void*> symbol = LoadModuleSymbol(path, database::kModuleEntry);
    if (!symbol.ok()) {
        return Status::Fail("无法使用数据库：找不到或无法载入数据库模块 " + path +
                            "。请重新安装 Keppora。");
    }
    auto entry = reinterpret_cast<database::ModuleEntry>(*symbol);
    const database::Module* table = entry != nullptr ? entry() : nullptr;
    // A null entry or a null table counts as a mismatch, and the version string must match
    // exactly.
    if (table == nullptr || table->revision != database::kModuleRevision ||
        std::strcmp(table->version, KEPPORA_VERSION) != 0) {
        return Status::Fail("无法使用数据库：数据库模块 " + path +
                            " 和程序的版本不一致。请重新安装 Keppora。");
    }
    return table;
}

}  // namespace

Result<const database::Module*> LoadDatabaseModule() {
    // A function-local static, so Load runs only at the first call and a failure is never retried.
    static const Result<const database::Module*> loaded = Load();
    return loaded;
}

}  // namespace keppora::app
