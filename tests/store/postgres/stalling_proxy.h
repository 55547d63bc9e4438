#pragma once

// A TCP link of the tests' own between a store and the throwaway server's Unix socket, which
// fails as a network does: it can go silent (what is sent is taken, and nothing comes back, with
// no error on either side), hold the server's answers back, cut a connection after a chosen part
// of what the store sends (the store's side closed, the server's side left open and silent, as
// when a line drops without the server noticing), and refuse new connections until it is
// restored. It can also be slow, as a link to a server far away is: everything it passes is held
// for a chosen time each way.

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace keppora::testing {

class StallingProxy {
  public:
    // `server` is a connection string naming the server's socket folder as its host.
    explicit StallingProxy(const std::string& server) : socketPath_(SocketPath(server)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Require(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0,
                "bind");
        Require(listen(listener_, 16) == 0, "listen");
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~StallingProxy() {
        stop_ = true;
        thread_.join();
        for (const Link& link : links_) {
            Close(link);
        }
        for (const int silent : silent_) {
            close(silent);
        }
        close(listener_);
    }
    StallingProxy(const StallingProxy&) = delete;
    StallingProxy& operator=(const StallingProxy&) = delete;

    // The connection string through this link, for a server's connection string.
    std::string Through(const std::string& conninfo) const {
        return conninfo + " host=127.0.0.1 port=" + std::to_string(port_);
    }

    // From now on the server's answers on the connections open now are held back; what the
    // store sends still reaches the server, and new connections pass.
    void HoldAnswers() { Post({Command::Hold, 0, 0}); }

    // From now on nothing passes, either way, on any connection, new ones included.
    void Stall() { stalled_ = true; }

    // The line is down: every connection open now is cut, and new ones are closed at once.
    void Refuse() {
        refused_ = true;  // first, so that nothing reconnects between the cut and the refusal
        Post({Command::Cut, 0, 0});
    }

    // The connections open now are cut; new ones pass.
    void CutOpenConnections() { Post({Command::Cut, 0, 0}); }

    // The line comes back: new connections pass again, and the server finds the connections
    // that were cut gone (as its probes of the link do once the line is back), so that what it
    // ran for them and never heard the end of is rolled back.
    void Restore() {
        Post({Command::Restore, 0, 0});
        refused_ = false;
    }

    // On the connections open now, from now on: the server's answers are held back; what the
    // store sends passes for `messages` whole messages of the protocol and `bytes` bytes more,
    // and then the line is down (as Refuse).
    void CutAfter(int messages, std::size_t bytes) { Post({Command::CutAfter, messages, bytes}); }

    // From now on everything passes `eachWay` late in each direction, on every connection: a
    // round trip takes twice that more.
    void Delay(std::chrono::milliseconds eachWay) { delay_ = eachWay; }

    // Connections the store opened through the link so far, refused ones included.
    int accepted() const { return accepted_; }
    // Round trips so far, on all connections: each time the server answered what the store sent
    // since the server last spoke.
    int roundTrips() const { return roundTrips_; }
    // Connections cut after their part, as CutAfter orders.
    int cutAfterTheirPart() const { return cutAfterTheirPart_; }

  private:
    struct Command {
        enum Kind { Cut, CutAfter, Restore, Hold } kind;
        int messages;
        std::size_t bytes;
    };

    // What a connection ordered to be cut after a part may still pass of the store's messages:
    // each is a type byte and a length that counts itself and the body.
    struct Part {
        int messages = 0;
        std::size_t bytes = 0;
        std::uint8_t header[5] = {};
        std::size_t headerRead = 0;
        std::uint64_t bodyLeft = 0;

        // How many of the `got` bytes pass; `cut` when the part ends among them.
        std::size_t Passing(const char* chunk, std::size_t got, bool& cut) {
            std::size_t passed = 0;
            while (!cut) {
                if (messages == 0) {
                    const std::size_t take = std::min(bytes, got - passed);
                    passed += take;
                    bytes -= take;
                    cut = bytes == 0;
                    break;
                }
                if (passed == got) {
                    break;
                }
                if (headerRead < sizeof header) {
                    header[headerRead++] = static_cast<std::uint8_t>(chunk[passed++]);
                    if (headerRead == sizeof header) {
                        const std::uint32_t length =
                            (std::uint32_t{header[1]} << 24) | (std::uint32_t{header[2]} << 16) |
                            (std::uint32_t{header[3]} << 8) | std::uint32_t{header[4]};
                        bodyLeft = length >= 4 ? length - 4 : 0;
                    }
                } else {
                    const std::size_t take =
                        static_cast<std::size_t>(std::min<std::uint64_t>(bodyLeft, got - passed));
                    passed += take;
                    bodyLeft -= take;
                }
                if (headerRead == sizeof header && bodyLeft == 0) {
                    headerRead = 0;
                    --messages;
                }
            }
            return passed;
        }
    };

    // Bytes on their way, held until they are due.
    struct Chunk {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };

    struct Link {
        int store = -1;
        int server = -1;
        bool answersHeld = false;
        std::optional<Part> part;
        bool storeSpoke = false;  // since the server last did
        std::deque<Chunk> toServer;
        std::deque<Chunk> toStore;
    };

    static void Require(bool done, const char* what) {
        if (!done) {
            std::perror(what);
            std::abort();
        }
    }

    static std::string SocketPath(const std::string& server) {
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(server.c_str(), &error);
        std::string host;
        std::string port = "5432";
        for (PQconninfoOption* option = options; option && option->keyword; ++option) {
            if (option->val && std::strcmp(option->keyword, "host") == 0) {
                host = option->val;
            } else if (option->val && std::strcmp(option->keyword, "port") == 0) {
                port = option->val;
            }
        }
        PQconninfoFree(options);
        PQfreemem(error);
        return host + "/.s.PGSQL." + port;
    }

    static void Close(const Link& link) {
        close(link.store);
        if (link.server >= 0) {
            close(link.server);
        }
    }

    // Returns once the proxy's thread has taken the command, so that it holds for whatever the
    // store sends next.
    void Post(const Command& command) {
        std::unique_lock lock(commandsMutex_);
        commands_.push_back(command);
        const std::uint64_t mine = ++posted_;
        commandsTaken_.wait(lock, [&] { return taken_ >= mine || stop_; });
    }

    // The store's side goes; the server's stays open and hears nothing more.
    void Cut(const Link& link) {
        close(link.store);
        if (link.server >= 0) {
            silent_.push_back(link.server);
        }
    }

    int ConnectToServer() const {
        const int server = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
        Require(connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0,
                "connect to the server's socket");
        return server;
    }

    static bool WriteAll(int to, const char* bytes, std::size_t count) {
        for (std::size_t sent = 0; sent < count;) {
            const ssize_t wrote = write(to, bytes + sent, count - sent);
            if (wrote <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(wrote);
        }
        return true;
    }

    // Moves what `from` has to `to`, as much as `part` lets pass, now or, on a slow link, into
    // `late` until it is due; false when `from` closed. `cut` when the part ended.
    bool Pass(int from, int to, std::optional<Part>& part, std::deque<Chunk>& late, bool& cut) {
        char buffer[8192];
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        const std::size_t passing = part ? part->Passing(buffer, static_cast<std::size_t>(got), cut)
                                         : static_cast<std::size_t>(got);
        const std::chrono::milliseconds delay = delay_;
        if (delay.count() == 0 && late.empty()) {
            return WriteAll(to, buffer, passing);
        }
        late.push_back({std::chrono::steady_clock::now() + delay, std::string(buffer, passing)});
        return true;
    }

    // Writes what is due of `late` to `to`; false when `to` closed.
    static bool WriteDue(int to, std::deque<Chunk>& late) {
        const auto now = std::chrono::steady_clock::now();
        while (!late.empty() && late.front().due <= now) {
            if (!WriteAll(to, late.front().bytes.data(), late.front().bytes.size())) {
                return false;
            }
            late.pop_front();
        }
        return true;
    }

    // How long the loop may wait for the sockets: until the next late chunk is due.
    int PollTimeout() const {
        auto wait = std::chrono::milliseconds(20);
        const auto now = std::chrono::steady_clock::now();
        for (const Link& link : links_) {
            for (const std::deque<Chunk>* late : {&link.toServer, &link.toStore}) {
                if (!late->empty()) {
                    wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(
                                              std::max(late->front().due - now,
                                                       std::chrono::steady_clock::duration{0})));
                }
            }
        }
        return static_cast<int>(wait.count());
    }

    void TakeCommands() {
        std::vector<Command> commands;
        {
            std::lock_guard lock(commandsMutex_);
            commands.swap(commands_);
            taken_ = posted_;
        }
        commandsTaken_.notify_all();
        for (const Command& command : commands) {
            if (command.kind == Command::Restore) {
                for (const int silent : silent_) {
                    close(silent);
                }
                silent_.clear();
                continue;
            }
            if (command.kind == Command::Hold) {
                for (Link& link : links_) {
                    link.answersHeld = true;
                }
                continue;
            }
            if (command.kind == Command::Cut) {
                for (const Link& link : links_) {
                    Cut(link);
                }
                links_.clear();
                continue;
            }
            for (Link& link : links_) {
                link.answersHeld = true;
                link.part = Part{command.messages, command.bytes};
                bool cut = false;
                link.part->Passing(nullptr, 0, cut);  // nothing at all may pass
                if (cut) {
                    link.part->messages = -1;  // marks it to be cut at once below
                }
            }
        }
    }

    void Loop() {
        while (!stop_) {
            TakeCommands();
            const bool stalled = stalled_;
            std::vector<Link> kept;
            for (Link& link : links_) {
                if (link.part && link.part->messages < 0) {
                    Cut(link);
                    ++cutAfterTheirPart_;
                    refused_ = true;
                } else if (!WriteDue(link.server, link.toServer) ||
                           !WriteDue(link.store, link.toStore)) {
                    Close(link);
                } else {
                    kept.push_back(std::move(link));
                }
            }
            links_ = std::move(kept);
            std::vector<pollfd> watched{{listener_, POLLIN, 0}};
            for (const Link& link : links_) {
                watched.push_back({link.store, static_cast<short>(stalled ? 0 : POLLIN), 0});
                watched.push_back(
                    {link.server, static_cast<short>(stalled || link.answersHeld ? 0 : POLLIN), 0});
            }
            if (poll(watched.data(), watched.size(), PollTimeout()) <= 0) {
                continue;
            }
            kept.clear();
            for (std::size_t i = 0; i < links_.size(); ++i) {
                Link& link = links_[i];
                const bool storeSent = watched[1 + 2 * i].revents != 0;
                const bool serverSent = watched[2 + 2 * i].revents != 0;
                bool cut = false;
                std::optional<Part> none;
                if (serverSent && link.storeSpoke) {
                    ++roundTrips_;
                    link.storeSpoke = false;
                }
                link.storeSpoke = link.storeSpoke || storeSent;
                if ((storeSent && !Pass(link.store, link.server, link.part, link.toServer, cut)) ||
                    (serverSent && !Pass(link.server, link.store, none, link.toStore, cut))) {
                    Close(link);
                } else if (cut) {
                    Cut(link);
                    ++cutAfterTheirPart_;
                    refused_ = true;
                } else {
                    kept.push_back(std::move(link));
                }
            }
            links_ = std::move(kept);
            if (watched[0].revents != 0) {
                const int store = accept(listener_, nullptr, nullptr);
                // As the server's own socket is: an answer's last piece is not held back until
                // the store acknowledges the piece before (which it may delay 40 ms).
                const int noDelay = 1;
                setsockopt(store, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
                ++accepted_;
                if (refused_) {
                    close(store);
                } else {
                    Link link;
                    link.store = store;
                    link.server = stalled ? -1 : ConnectToServer();
                    links_.push_back(std::move(link));
                }
            }
        }
    }

    std::string socketPath_;
    int listener_ = -1;
    int port_ = 0;
    std::vector<Link> links_;  // the proxy's thread only
    std::vector<int> silent_;  // the server's sides of connections cut; the proxy's thread only
    std::mutex commandsMutex_;
    std::vector<Command> commands_;
    std::condition_variable commandsTaken_;
    std::uint64_t posted_ = 0;  // under commandsMutex_
    std::uint64_t taken_ = 0;   // under commandsMutex_
    std::atomic<bool> stop_ = false;
    std::atomic<bool> stalled_ = false;
    std::atomic<bool> refused_ = false;
    std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
    std::atomic<int> accepted_ = 0;
    std::atomic<int> roundTrips_ = 0;
    std::atomic<int> cutAfterTheirPart_ = 0;
    std::thread thread_;
};

}  // namespace keppora::testing
