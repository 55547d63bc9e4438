#pragma once

// A TCP link of the tests' own between a store and the throwaway server's Unix socket, which
// can go silent as a dead network does: what is sent is taken, and nothing comes back, with no
// error on either side.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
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
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_, 16), 0);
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
    void HoldAnswers() { holdAnswers_ = true; }

    // From now on nothing passes, either way, on any connection, new ones included.
    void Stall() { stalled_ = true; }

  private:
    struct Link {
        int store = -1;
        int server = -1;
        bool answersHeld = false;
    };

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

    int ConnectToServer() const {
        const int server = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return server;
    }

    // Moves what `from` has to `to`; false when `from` closed.
    static bool Pass(int from, int to) {
        char buffer[8192];
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t wrote = write(to, buffer + sent, static_cast<std::size_t>(got - sent));
            if (wrote <= 0) {
                return false;
            }
            sent += wrote;
        }
        return true;
    }

    void Loop() {
        while (!stop_) {
            const bool stalled = stalled_;
            if (holdAnswers_.exchange(false)) {
                for (Link& link : links_) {
                    link.answersHeld = true;
                }
            }
            std::vector<pollfd> watched{{listener_, POLLIN, 0}};
            for (const Link& link : links_) {
                watched.push_back({link.store, static_cast<short>(stalled ? 0 : POLLIN), 0});
                watched.push_back(
                    {link.server, static_cast<short>(stalled || link.answersHeld ? 0 : POLLIN), 0});
            }
            if (poll(watched.data(), watched.size(), 20) <= 0) {
                continue;
            }
            std::vector<Link> kept;
            for (std::size_t i = 0; i < links_.size(); ++i) {
                const Link& link = links_[i];
                const bool storeSent = watched[1 + 2 * i].revents != 0;
                const bool serverSent = watched[2 + 2 * i].revents != 0;
                if ((storeSent && !Pass(link.store, link.server)) ||
                    (serverSent && !Pass(link.server, link.store))) {
                    Close(link);
                } else {
                    kept.push_back(link);
                }
            }
            links_ = std::move(kept);
            if (watched[0].revents != 0) {
                const int store = accept(listener_, nullptr, nullptr);
                links_.push_back({store, stalled ? -1 : ConnectToServer(), false});
            }
        }
    }

    std::string socketPath_;
    int listener_ = -1;
    int port_ = 0;
    std::vector<Link> links_;  // the proxy's thread only
    std::atomic<bool> stop_ = false;
    std::atomic<bool> stalled_ = false;
    std::atomic<bool> holdAnswers_ = false;
    std::thread thread_;
};

}  // namespace keppora::testing
