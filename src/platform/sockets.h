#pragma once

// Waiting on a network connection's socket, as a client library hands it out (PQsocket): a
// descriptor on POSIX, a SOCKET on Windows.

#include <chrono>
#include <cstdint>
#include <string>

namespace keppora {

enum class SocketWait { Read, Write, ReadOrWrite };

// Waits until the socket is ready as asked, or has failed (which the library's next call then
// tells); false when `until` came first. time_point::max() waits without end.
bool WaitForSocket(std::intptr_t socket, SocketWait wait,
                   std::chrono::steady_clock::time_point until);

// Whether the socket has something to read, or was closed, at this moment.
bool SocketHasInput(std::intptr_t socket);

// This computer's name, for a server's list of sessions; empty when it cannot be told.
std::string ComputerName();

}  // namespace keppora
