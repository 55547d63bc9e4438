#include "app/database_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace keppora::app {
namespace {

Result<const database::Module*> Load() {
    const std::string beside = RunDirectory() + "/" + database::kModuleFile;
    const std::string installed = std::string(KEPPORA_MODULE_DIR) + "/" + database::kModuleFile;
    const std::string& path = access(beside.c_str(), F_OK) == 0 ? beside : installed;
    // Bound at once, so a module that lacks a library fails here rather than at a sale.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // The loader's own words, in English, are for the administrator only.
        std::fprintf(stderr, "keppora: %s\n", dlerror());
        return Status::Fail("无法使用数据库：找不到或无法载入数据库模块 " + path +
                            "。请重新安装 Keppora。");
    }
    auto entry = reinterpret_cast<database::ModuleEntry>(dlsym(module, database::kModuleEntry));
    const database::Module* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->revision != database::kModuleRevision ||
        std::strcmp(table->version, KEPPORA_VERSION) != 0) {
        dlclose(module);
        return Status::Fail("无法使用数据库：数据库模块 " + path +
                            " 和程序的版本不一致。请重新安装 Keppora。");
    }
    return table;
}

}  // namespace

Result<const database::Module*> LoadDatabaseModule() {
    static const Result<const database::Module*> loaded = Load();
    return loaded;
}

}  // namespace keppora::app
