#include "screen/x11/DisplaySocket.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace screen::x11 {

namespace {

constexpr int kFirstTcpPort = 6000;
// A host that drops the packets has kept XOpenDisplay waiting for the kernel's whole timeout
// already; the probe asks again for no longer than this.
constexpr int kConnectMilliseconds = 2000;

// 0 when something accepts the connection, otherwise the errno value that says why not.
int ConnectError(int family, const sockaddr* address, socklen_t length) {
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return errno;
    }
    int error = connect(fd, address, length) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        socklen_t size = sizeof error;
        if (poll(&wait, 1, kConnectMilliseconds) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
            error = ETIMEDOUT;
        }
    }
    close(fd);
    return error;
}

int UnixConnectError(std::string_view path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t start = abstract ? 1 : 0;
    if (start + path.size() >= sizeof address.sun_path) {
        return ENAMETOOLONG;
    }
    std::memcpy(address.sun_path + start, path.data(), path.size());
    // An abstract name is as long as it is, and not ended by a zero.
    const auto length = static_cast<socklen_t>(
        abstract ? offsetof(sockaddr_un, sun_path) + start + path.size() : sizeof address);
    const int error = ConnectError(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
    // A socket whose queue is full has a server behind it that is only busy.
    return error == EAGAIN ? 0 : error;
}

bool TcpAccepts(std::string host, std::string_view protocol, int display) {
    if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") {
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    if (host.empty()) {
        host = "localhost";
    } else if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        hints.ai_family = AF_INET6;
        hints.ai_flags |= AI_NUMERICHOST;
    }
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(kFirstTcpPort + display).c_str(), &hints,
                    &found) != 0) {
        return false;
    }
    bool accepted = false;
    for (const addrinfo* address = found; address != nullptr && !accepted;
         address = address->ai_next) {
        accepted = ConnectError(address->ai_family, address->ai_addr, address->ai_addrlen) == 0;
    }
    freeaddrinfo(found);
    return accepted;
}

}  // namespace

bool DisplayAcceptsConnections(const char* name) {
    if (name == nullptr || *name == '\0') {
        name = std::getenv("DISPLAY");
    }
    char* parsedHost = nullptr;
    int display = 0;
    if (name == nullptr || xcb_parse_display(name, &parsedHost, &display, nullptr) == 0) {
        return false;
    }
    const std::unique_ptr<char, decltype(&std::free)> owned(parsedHost, &std::free);
    const std::string host(parsedHost);
    // libxcb keeps the protocol, what comes before the last slash, to itself.
    const std::string_view text(name);
    const std::size_t slash = text.rfind('/');
    const std::string_view protocol =
        slash == std::string_view::npos ? std::string_view() : text.substr(0, slash);

    // A host that is a path (newer libxcb takes a whole socket path as the display) names its
    // Unix socket, whatever the protocol says.
    const bool path = host.starts_with('/');
    if (!path && protocol != "unix" && !host.empty() && host != "unix") {
        return TcpAccepts(host, protocol, display);
    }
    if (!path && !protocol.empty() && protocol != "unix") {
        return false;
    }
    const std::string file = path ? host : "/tmp/.X11-unix/X" + std::to_string(display);
    const int abstractError = UnixConnectError(file, true);
    // libxcb goes on past the abstract socket only when nothing is bound to its name.
    if (abstractError == 0 || (abstractError != ENOENT && abstractError != ECONNREFUSED)) {
        return abstractError == 0;
    }
    if (UnixConnectError(file, false) == 0) {
        return true;
    }
    return !path && protocol.empty() && host.empty() && TcpAccepts(host, protocol, display);
}

}  // namespace screen::x11
