/*
 * Waits on a socket with poll, turning an absolute deadline into poll's millisecond timeout again
 * on each pass, and reads the host name for session lists.
 */
#include "platform/sockets.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

namespace keppora {

bool WaitForSocket(std::intptr_t socket, SocketWait wait,
                   std::chrono::steady_clock::time_point until) {
    const short events = wait == SocketWait::Read    ? POLLIN
                         : wait == SocketWait::Write ? POLLOUT
                                                     : POLLIN | POLLOUT;
    for (;;) {
        int timeout = -1;
        if (until != std::chrono::steady_clock::time_point::max()) {
            // Rounded up so that poll never wakes before the deadline: 1.2 ms left waits 2 ms. A
            // past deadline clamps to 0, so poll answers at once.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now())
                                  .count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        pollfd watched{static_cast<int>(socket), events, 0};
        const int ready = poll(&watched, 1, timeout);
        // A poll error other than EINTR counts as ready, so the caller's next library call reports
        // it. EINTR goes round again with the time then left.
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return true;
        }
        if (ready == 0) {
            return false;
        }
    }
}

bool SocketHasInput(std::intptr_t socket) {
    pollfd watched{static_cast<int>(socket), POLLIN, 0};
    return poll(&watched, 1, 0) != 0;
}

std::string ComputerName() {
    std::array<char, 256> host{};
    // One byte short of the buffer, so a cut-off name still ends in the zero the array was filled
    // with.
    if (gethostname(host.data(), host.size() - 1) != 0) {
        return {};
    }
    return host.data();
}

}  // namespace keppora
