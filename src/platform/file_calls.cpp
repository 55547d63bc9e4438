/*
 * Holds one process-wide table of file calls, started from the system's own, that WriteAll and the
 * atomic writes go through; ScopedFileCalls swaps another table in for its lifetime and puts the
 * earlier one back when it ends.
 */
#include "platform/file_calls.h"

#include <cerrno>
#include <utility>

namespace keppora {
namespace {

namespace sf = system_files;

FileCalls& Current() {
    // A function-local static, so the table is built from the system calls on first use, whatever
    // order other files' statics start in.
    static FileCalls calls = SystemFileCalls();
    return calls;
}

}  // namespace

FileCalls SystemFileCalls() {
    return {
        [](const sf::Place& place, const std::string& name, unsigned mode) {
            // OnlyNew gives the EEXIST failure the table promises, and the final false keeps a
            // symbolic link of that name from being followed.
            return sf::Open(place, name, {sf::Access::ReadWrite, sf::Create::OnlyNew, mode, false});
        },
        [](FileHandle file, const void* bytes, std::size_t count) {
            return sf::Write(file, bytes, count);
        },
        [](FileHandle file) { return sf::Flush(file) ? 0 : -1; },
        [](const sf::Place& place, const std::string& from, const std::string& to) {
            return sf::Rename(place, from, to, true) ? 0 : -1;
        },
        [](const sf::Place& place, const std::string& from, const std::string& to) {
            return sf::Rename(place, from, to, false) ? 0 : -1;
        },
        [](const sf::Place& place, const std::string& name) {
            return sf::Remove(place, name) ? 0 : -1;
        },
    };
}

bool WriteAll(FileHandle file, std::string_view bytes, std::size_t* written) {
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const std::int64_t count = Current().write(file, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            // A call interrupted by a signal is made again with the same remaining bytes.
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    if (written != nullptr) {
        *written = done;
    }
    return ok;
}

const FileCalls& CurrentFileCalls() {
    return Current();
}

// The current table is moved out before the new one goes in, so nested scopes must end in reverse
// order to restore each table.
ScopedFileCalls::ScopedFileCalls(FileCalls calls) : before_(std::move(Current())) {
    Current() = std::move(calls);
}

ScopedFileCalls::~ScopedFileCalls() {
    Current() = std::move(before_);
}

}  // namespace keppora
