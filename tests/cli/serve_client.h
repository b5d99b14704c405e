/*
 * Connects to a server by Unix socket or loopback TCP, sends it command lines and hands back its
 * answers in the order they arrive. Received bytes gather in a buffer until a newline completes a
 * line, so answers that come together are read one by one. After a bare send, its answers must be
 * read before the next ask, which would otherwise return an older one.
 */
#pragma once
// A served line's client for the tests: a blocking socket, a line at a time,
// usable from a thread of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QTcpServer>
#include <cstring>
#include <optional>
#include <string>

namespace kvt::test {

class LineClient {
public:
    static std::optional<LineClient> local(const std::string& path)
    {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        return LineClient(fd);
    }
    static std::optional<LineClient> tcp(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        return LineClient(fd);
    }
    // The source's descriptor becomes -1, so its destructor doesn't close the socket the new
    // object now owns.
    LineClient(LineClient&& o) noexcept : fd_(o.fd_), buf_(std::move(o.buf_)) { o.fd_ = -1; }
    ~LineClient() { close(); }
    int fd() const { return fd_; }
    void close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool send(const std::string& bytes)
    {
        std::size_t at = 0;
        while (at < bytes.size()) {
            // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
            // write to a closed connection into a false return instead of a SIGPIPE that ends the
            // test.
            const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }
    // The next line; nothing when the server closed or `ms` passed.
    std::optional<std::string> line(int ms = 20000)
    {
        for (;;) {
            // The buffer is searched before polling, since an earlier recv may already have
            // brought this line. `ms` bounds each wait for more bytes, and an unfinished line
            // stays buffered for the next call.
            const auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return l;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0) return std::nullopt;
            char b[4096];
            const ssize_t n = ::recv(fd_, b, sizeof b, 0);
            if (n <= 0) return std::nullopt;
            buf_.append(b, static_cast<std::size_t>(n));
        }
    }
    std::string ask(const std::string& l, int ms = 20000)
    {
        if (!send(l + "\n")) return "(not sent)";
        return line(ms).value_or("(no answer)");
    }
    // The server closed the connection (after what it sent).
    bool closedByServer(int ms = 5000)
    {
        // line() returns nothing both on a timeout and on a close; the recv below tells them
        // apart, giving 0 only at the end of the stream.
        while (line(ms)) {
        }
        pollfd p{fd_, POLLIN, 0};
        char b;
        return ::poll(&p, 1, 0) >= 0 && ::recv(fd_, &b, 1, MSG_DONTWAIT) == 0;
    }

private:
    explicit LineClient(int fd) : fd_(fd) {}
    int fd_;
    std::string buf_;
};

inline int freeTcpPort()
{
    // Port 0 lets the system pick a free port; the listener closes on return so that a server can
    // bind it.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace kvt::test
