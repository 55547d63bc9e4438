/*
 * On Windows, waits on one socket with WSAPoll, checks for pending input without waiting, and
 * reads the computer's name.
 */
#include "platform/sockets.h"

#include <winsock2.h>

#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/windows/windows_text.h"

namespace keppora {

bool WaitForSocket(std::intptr_t socket, SocketWait wait,
                   std::chrono::steady_clock::time_point until) {
    const SHORT events = wait == SocketWait::Read    ? POLLRDNORM
                         : wait == SocketWait::Write ? POLLWRNORM
                                                     : POLLRDNORM | POLLWRNORM;
    // A deadline of time_point::max() means waiting forever (-1). Otherwise the time left is
    // rounded up to whole milliseconds so the wait never ends early. It is then clamped to 0
    // through INT_MAX, so a deadline already passed polls once.
    int timeout = -1;
    if (until != std::chrono::steady_clock::time_point::max()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count();
        timeout = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
    }
    WSAPOLLFD watched{static_cast<SOCKET>(socket), events, 0};
    // Ready, or failed: the library's next call tells which.
    return WSAPoll(&watched, 1, timeout) != 0;
}

bool SocketHasInput(std::intptr_t socket) {
    WSAPOLLFD watched{static_cast<SOCKET>(socket), POLLRDNORM, 0};
    // A zero timeout polls once without waiting; an error result also counts as input.
    return WSAPoll(&watched, 1, 0) != 0;
}

std::string ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) {
        return {};
    }
    return windows::Utf8(std::wstring_view(name, length));
}

}  // namespace keppora
