#include "platform/loadable_module.h"

#include <dlfcn.h>

#include <cstdio>

namespace keppora {

std::string ModuleFileName(const std::string& name) {
    return "lib" + name + ".so";
}

Result<void*> LoadModuleSymbol(const std::string& path, const char* symbol) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // The loader's own words, in English, are for the administrator only.
        std::fprintf(stderr, "keppora: %s\n", dlerror());
        return Status::Fail("无法载入 " + path);
    }
    return dlsym(module, symbol);
}

}  // namespace keppora
