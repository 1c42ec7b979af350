// A TCP relay in front of the test server, on 127.0.0.1 and a free port: it passes every
// connection on, counts the requests that clients send and can reset connections (RST, as a
// server that drops the link does) or leave them unanswered.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/handle.h"

namespace ledg::testing_db {

namespace relay_detail {
struct SocketTraits {
    using Handle = SOCKET;
    static SOCKET invalid() { return INVALID_SOCKET; }
    static void close(SOCKET s) { ::closesocket(s); }
};
using UniqueSocket = win::UniqueHandle<SocketTraits>;

// Start-up packet codes of the PostgreSQL protocol.
constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssRequest = 80877104;
constexpr std::uint32_t kCancelRequest = 80877102;

inline std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

inline bool recv_all(SOCKET s, unsigned char* data, size_t n) {
    while (n > 0) {
        int got = ::recv(s, reinterpret_cast<char*>(data), static_cast<int>(n), 0);
        if (got <= 0) return false;
        data += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

inline bool send_all(SOCKET s, const unsigned char* data, size_t n) {
    while (n > 0) {
        int sent = ::send(s, reinterpret_cast<const char*>(data), static_cast<int>(n), 0);
        if (sent <= 0) return false;
        data += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace relay_detail

class PgRelay {
  public:
    using Params = std::map<std::string, std::string>;

    PgRelay(const std::string& server_host, int server_port)
        : server_host_(server_host), server_port_(server_port) {
        WSADATA wsa;
        if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) throw std::runtime_error("WSAStartup");
        listener_.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        int len = sizeof addr;
        if (!listener_ ||
            ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_.get(), 16) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("relay: cannot listen");
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    ~PgRelay() {
        stop_ = true;
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& t : workers) t.join();
        listener_.reset();
        ::WSACleanup();
    }
    PgRelay(const PgRelay&) = delete;
    PgRelay& operator=(const PgRelay&) = delete;

    int port() const { return port_; }

    // The next connection is reset as soon as its start-up packet has arrived. (The Unicode
    // and the ANSI driver send the same start-up packet: the encoding is set by a statement
    // of the session afterwards, so a relay cannot tell them apart there.)
    void reset_next() { reset_next_ = true; }
    // Connections accepted and then answered by nothing: the server never says a word, until
    // end_silence closes them.
    void go_silent() { silent_ = true; }
    void end_silence() { silent_ = false; }
    // Connections already passed on stop carrying anything either way, as a server or link that
    // stops answering after the login: the bytes stay unread, the sockets open, until thaw.
    void freeze() { frozen_ = true; }
    void thaw() { frozen_ = false; }

    int accepted() const { return accepted_; }
    int resets() const { return resets_; }
    // Simple queries and extended-protocol syncs sent by clients after their start-up: each
    // one is a request that waits for the server's "ready" answer, a round trip.
    long long requests() const { return requests_; }
    // The parameters of every start-up packet seen, in order.
    std::vector<Params> startups() const {
        std::lock_guard lock(mutex_);
        return startups_;
    }

    // The query and parse messages of clients (parse messages start with the statement name).
    std::vector<std::string> statements() const {
        std::lock_guard lock(mutex_);
        return statements_;
    }

  private:
    using UniqueSocket = relay_detail::UniqueSocket;

    bool readable(SOCKET s, long usec) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval tv{0, usec};
        return ::select(0, &set, nullptr, nullptr, &tv) > 0;
    }

    void accept_loop() {
        while (!stop_) {
            if (!readable(listener_.get(), 50000)) continue;
            UniqueSocket client(::accept(listener_.get(), nullptr, nullptr));
            if (!client) continue;
            ++accepted_;
            auto shared = std::make_shared<UniqueSocket>(std::move(client));
            std::lock_guard lock(mutex_);
            workers_.emplace_back([this, shared] { serve(std::move(*shared)); });
        }
    }

    UniqueSocket connect_server() {
        UniqueSocket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<u_short>(server_port_));
        ::inet_pton(AF_INET, server_host_.c_str(), &addr.sin_addr);
        if (!s || ::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return {};
        return s;
    }

    static void reset(UniqueSocket& s) {
        linger l{1, 0};  // closing with a zero linger time sends RST instead of FIN
        ::setsockopt(s.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
        s.reset();
    }

    void serve(UniqueSocket client) {
        using namespace relay_detail;
        if (silent_) {
            while (!stop_ && silent_) readable(client.get(), 50000);
            return;
        }
        UniqueSocket server = connect_server();
        if (!server) return;
        for (;;) {
            unsigned char head[8];
            if (!recv_all(client.get(), head, 4)) return;
            const std::uint32_t length = be32(head);
            if (length < 8 || length > 10000) return;
            std::vector<unsigned char> packet(length);
            std::copy(head, head + 4, packet.begin());
            if (!recv_all(client.get(), packet.data() + 4, length - 4)) return;
            const std::uint32_t code = be32(packet.data() + 4);
            if (code == kSslRequest || code == kGssRequest) {
                // Answered by the server ('N': not offered); the start-up packet follows.
                unsigned char answer = 0;
                if (!send_all(server.get(), packet.data(), length) ||
                    !recv_all(server.get(), &answer, 1) || !send_all(client.get(), &answer, 1))
                    return;
                continue;
            }
            if (code != kCancelRequest) {
                Params params;
                for (size_t p = 8; p < packet.size() && packet[p] != 0;) {
                    std::string key(reinterpret_cast<const char*>(&packet[p]));
                    p += key.size() + 1;
                    if (p >= packet.size()) break;
                    std::string value(reinterpret_cast<const char*>(&packet[p]));
                    p += value.size() + 1;
                    params[key] = value;
                }
                {
                    std::lock_guard lock(mutex_);
                    startups_.push_back(params);
                }
                if (reset_next_.exchange(false)) {
                    ++resets_;
                    reset(client);
                    return;
                }
            }
            if (!send_all(server.get(), packet.data(), length)) return;
            break;
        }
        pump(client.get(), server.get());
    }

    // Both directions until either side closes; the client's messages are framed (type byte,
    // 32-bit length) to count its requests.
    void pump(SOCKET client, SOCKET server) {
        using namespace relay_detail;
        unsigned char header[5];
        size_t header_have = 0;
        std::uint32_t body_left = 0;
        std::string statement;
        std::uint32_t statement_left = 0;
        std::vector<unsigned char> buffer(64 * 1024);
        while (!stop_) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(client, &set);
            FD_SET(server, &set);
            timeval tv{0, 50000};
            if (frozen_) {
                ::Sleep(50);
                continue;
            }
            if (::select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
            if (FD_ISSET(server, &set)) {
                int got = ::recv(server, reinterpret_cast<char*>(buffer.data()),
                                 static_cast<int>(buffer.size()), 0);
                if (got <= 0 || !send_all(client, buffer.data(), static_cast<size_t>(got))) return;
            }
            if (FD_ISSET(client, &set)) {
                int got = ::recv(client, reinterpret_cast<char*>(buffer.data()),
                                 static_cast<int>(buffer.size()), 0);
                if (got <= 0) return;
                for (int i = 0; i < got;) {
                    if (body_left > 0) {
                        const auto take =
                            std::min<std::uint32_t>(body_left, static_cast<std::uint32_t>(got - i));
                        body_left -= take;
                        i += static_cast<int>(take);
                        continue;
                    }
                    if (header_have == 5) {
                        // The body of a query or parse message, kept to read its statement.
                        const auto take = std::min<std::uint32_t>(
                            statement_left, static_cast<std::uint32_t>(got - i));
                        statement.append(
                            reinterpret_cast<const char*>(&buffer[static_cast<size_t>(i)]), take);
                        statement_left -= take;
                        i += static_cast<int>(take);
                        if (statement_left == 0) {
                            header_have = 0;
                            std::lock_guard lock(mutex_);
                            statements_.push_back(statement);
                        }
                        continue;
                    }
                    header[header_have++] = buffer[static_cast<size_t>(i++)];
                    if (header_have == 5) {
                        if (header[0] == 'Q' || header[0] == 'S') ++requests_;
                        const std::uint32_t body = be32(header + 1) - 4;
                        if (header[0] == 'Q' || header[0] == 'P') {
                            statement.clear();
                            statement_left = body;
                            if (body == 0) header_have = 0;
                        } else {
                            body_left = body;
                            header_have = 0;
                        }
                    }
                }
                if (!send_all(server, buffer.data(), static_cast<size_t>(got))) return;
            }
        }
    }

    std::string server_host_;
    int server_port_;
    int port_ = 0;
    UniqueSocket listener_;
    std::atomic<bool> stop_{false}, reset_next_{false}, silent_{false}, frozen_{false};
    std::atomic<int> accepted_{0}, resets_{0};
    std::atomic<long long> requests_{0};
    mutable std::mutex mutex_;
    std::vector<Params> startups_;
    std::vector<std::string> statements_;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

}  // namespace ledg::testing_db
