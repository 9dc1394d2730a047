#pragma once
// A loopback HTTP peer for the tests of the postal-code lookup and its callers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

// A one-connection-at-a-time HTTP server on 127.0.0.1 with canned answers, in order.
// An empty answer means: accept, read the request and never answer.
class LoopbackServer
{
public:
    // Writes a whole answer of its own to the connection; ends when the peer goes or `stop`
    // is set.
    using Writer = std::function<void(int client, const std::atomic<bool>& stop)>;

    explicit LoopbackServer(std::deque<std::string> answers) : m_answers(std::move(answers)) { Start(); }
    // The first connection is answered by `writer`.
    explicit LoopbackServer(Writer writer) : m_writer(std::move(writer)) { Start(); }

    ~LoopbackServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int connections() const { return m_connections; }
    std::string request(size_t index) const
    {
        std::lock_guard lock(m_lock);
        return index < m_requests.size() ? m_requests[index] : std::string();
    }

private:
    void Start()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0; // a free port
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 4) != 0)
            throw std::runtime_error("loopback server: bind/listen failed");
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }

    bool WaitReadable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }

    void Serve()
    {
        // Bounded: the test ends within seconds, the loop stops with it.
        for (int round = 0; round < 600 && !m_stop; ++round) {
            if (!WaitReadable(m_listen))
                continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            ++m_connections;
            std::string request;
            for (int i = 0; i < 40 && request.find("\r\n\r\n") == std::string::npos; ++i) {
                if (!WaitReadable(client))
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            if (m_writer) {
                {
                    std::lock_guard lock(m_lock);
                    m_requests.push_back(request);
                }
                Writer writer = std::move(m_writer);
                m_writer = nullptr;
                writer(client, m_stop);
                ::close(client);
                continue;
            }
            std::string answer;
            {
                std::lock_guard lock(m_lock);
                m_requests.push_back(request);
                if (!m_answers.empty()) {
                    answer = m_answers.front();
                    m_answers.pop_front();
                }
            }
            if (answer.empty()) {
                while (!m_stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else {
                ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    std::deque<std::string> m_answers;
    Writer m_writer;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
};

// Sends `bytes` whole unless the peer went away or `stop` was set; false then.
inline bool SendAll(int client, const std::string& bytes, const std::atomic<bool>& stop)
{
    size_t sent = 0;
    while (sent < bytes.size() && !stop) {
        pollfd p{client, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return sent == bytes.size();
}

// Answers with a valid body, `step` bytes every `intervalMs`: always under any read time-out.
inline LoopbackServer::Writer Trickle(std::string body, size_t step, int intervalMs)
{
    return [body = std::move(body), step, intervalMs](int client, const std::atomic<bool>& stop) {
        std::string all = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        for (size_t at = 0; at < all.size() && !stop; at += step) {
            if (!SendAll(client, all.substr(at, step), stop))
                return;
            for (int waited = 0; waited < intervalMs && !stop; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
}

// A 200 answer whose body never ends (no length, 64 KiB at a time), or one that declares
// `declaredLength` bytes and sends them.
inline LoopbackServer::Writer Endless(size_t declaredLength = 0)
{
    return [declaredLength](int client, const std::atomic<bool>& stop) {
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        if (declaredLength)
            head += "Content-Length: " + std::to_string(declaredLength) + "\r\n";
        head += "Connection: close\r\n\r\n{\"logradouro\":\"";
        if (!SendAll(client, head, stop))
            return;
        const std::string chunk(64 * 1024, 'A');
        size_t sent = 0;
        while (!stop && (!declaredLength || sent < declaredLength)) {
            if (!SendAll(client, chunk, stop))
                return;
            sent += chunk.size();
        }
    };
}

inline std::string Http(int status, const std::string& body, const std::string& extraHeaders = {})
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json; charset=utf-8\r\n"
           + extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A loopback port that was free a moment ago and has no listener now (connections to it
// are refused); 0 when none could be had.
inline int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

} // namespace testutil
