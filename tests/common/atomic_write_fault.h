#pragma once

// Makes atomic writes fail at a chosen step, as a full disk or a failing device would, through
// the seam of file_calls.h: every write after the first `spared` ones fails there, while the
// fault lives.
//   Create:  the temporary cannot be made (no space left);
//   Write:   the disk fills half-way through the temporary;
//   Sync:    the temporary cannot be flushed (input/output error);
//   Rename:  the temporary cannot be renamed over the target (input/output error);
//   Abandon: the writer stops before the rename, as a killed program does: the temporary stays.

#include <cerrno>
#include <memory>
#include <string>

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
        calls.create = [state, system](const system_files::Place& place, const std::string& name,
                                       unsigned mode) {
            state->armed = state->spared-- <= 0;
            state->halfWritten = false;
            if (state->armed && state->step == AtomicWriteStep::Create) {
                errno = ENOSPC;
                return kNoFile;
            }
            return system.create(place, name, mode);
        };
        calls.write = [state, system](FileHandle file, const void* bytes,
                                      std::size_t count) -> std::int64_t {
            if (!state->armed || state->step != AtomicWriteStep::Write) {
                return system.write(file, bytes, count);
            }
            if (state->halfWritten || count < 2) {
                errno = ENOSPC;
                return -1;
            }
            state->halfWritten = true;
            return system.write(file, bytes, count / 2);
        };
        calls.flush = [state, system](FileHandle file) {
            if (state->armed && state->step == AtomicWriteStep::Sync) {
                errno = EIO;
                return -1;
            }
            return system.flush(file);
        };
        using Rename =
            std::function<int(const system_files::Place&, const std::string&, const std::string&)>;
        const auto rename = [state](const Rename& real) {
            return [state, real](const system_files::Place& place, const std::string& from,
                                 const std::string& to) {
                if (state->armed && (state->step == AtomicWriteStep::Rename ||
                                     state->step == AtomicWriteStep::Abandon)) {
                    errno = state->step == AtomicWriteStep::Rename ? EIO : EINTR;
                    return -1;
                }
                return real(place, from, to);
            };
        };
        calls.rename = rename(system.rename);
        calls.renameKeeping = rename(system.renameKeeping);
        calls.remove = [state, system](const system_files::Place& place, const std::string& name) {
            if (state->armed && state->step == AtomicWriteStep::Abandon) {
                return 0;  // killed before it could clean up
            }
            return system.remove(place, name);
        };
        return calls;
    }

    std::shared_ptr<State> state_;
    ScopedFileCalls calls_;
};

}  // namespace keppora
