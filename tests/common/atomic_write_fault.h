#pragma once

// Makes atomic writes fail at a chosen step, as a full disk or a failing device would, through
// the seam of file_calls.h: every write after the first `spared` ones fails there, while the
// fault lives.
//   Create:  the temporary cannot be made (no space left);
//   Write:   the disk fills half-way through the temporary;
//   Sync:    the temporary cannot be flushed (input/output error);
//   Rename:  the temporary cannot be renamed over the target (input/output error);
//   Abandon: the writer stops before the rename, as a killed program does: the temporary stays.

#include <unistd.h>
#include <cerrno>
#include <memory>

#include "platform/file_calls.h"

namespace keppora {

enum class AtomicWriteStep { Create, Write, Sync, Rename, Abandon };

class AtomicWriteFault {
  public:
    explicit AtomicWriteFault(AtomicWriteStep step, int spared = 0)
        : state_(std::make_shared<State>(State{step, spared})), calls_(Faulty(state_)) {}

  private:
    struct State {
        AtomicWriteStep step;
        int spared;
        bool armed = false;
        bool halfWritten = false;
    };

    static FileCalls Faulty(const std::shared_ptr<State>& state) {
        const FileCalls system = SystemFileCalls();
        FileCalls calls = system;
        // Each atomic write makes one temporary: counting them counts the writes.
        calls.open = [state, system](int folder, const char* name, int flags, mode_t mode) {
            state->armed = state->spared-- <= 0;
            state->halfWritten = false;
            if (state->armed && state->step == AtomicWriteStep::Create) {
                errno = ENOSPC;
                return -1;
            }
            return system.open(folder, name, flags, mode);
        };
        calls.write = [state, system](int descriptor, const void* bytes, size_t count) -> ssize_t {
            if (!state->armed || state->step != AtomicWriteStep::Write) {
                return system.write(descriptor, bytes, count);
            }
            if (state->halfWritten || count < 2) {
                errno = ENOSPC;
                return -1;
            }
            state->halfWritten = true;
            return system.write(descriptor, bytes, count / 2);
        };
        calls.fsync = [state, system](int descriptor) {
            if (state->armed && state->step == AtomicWriteStep::Sync) {
                errno = EIO;
                return -1;
            }
            return system.fsync(descriptor);
        };
        const auto rename = [state](const std::function<int(int, const char*, const char*)>& real) {
            return [state, real](int folder, const char* from, const char* to) {
                if (state->armed && (state->step == AtomicWriteStep::Rename ||
                                     state->step == AtomicWriteStep::Abandon)) {
                    errno = state->step == AtomicWriteStep::Rename ? EIO : EINTR;
                    return -1;
                }
                return real(folder, from, to);
            };
        };
        calls.rename = rename(system.rename);
        calls.renameKeeping = rename(system.renameKeeping);
        calls.unlink = [state, system](int folder, const char* name) {
            if (state->armed && state->step == AtomicWriteStep::Abandon) {
                return 0;  // killed before it could clean up
            }
            return system.unlink(folder, name);
        };
        return calls;
    }

    std::shared_ptr<State> state_;
    ScopedFileCalls calls_;
};

}  // namespace keppora
