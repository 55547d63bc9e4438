#include "platform/loadable_module.h"

#include <windows.h>

#include <cstdio>

#include "platform/system_error.h"
#include "platform/windows/windows_text.h"

namespace keppora {

std::string ModuleFileName(const std::string& name) {
    return name + ".dll";
}

Result<void*> LoadModuleSymbol(const std::string& path, const char* symbol) {
    // The module's own libraries are looked for beside it first (the program's folder), then in
    // the system's folders, never in the current folder.
    HMODULE module =
        LoadLibraryExW(windows::Wide(path).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) {
        const int error = windows::ErrnoOf(GetLastError());
        std::fprintf(stderr, "keppora: cannot load %s: %s\n", path.c_str(),
                     SystemErrorText(error).c_str());
        return Status::Fail("无法载入 " + path);
    }
    return reinterpret_cast<void*>(GetProcAddress(module, symbol));
}

}  // namespace keppora
