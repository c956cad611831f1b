// Where the probe looks for a display's socket: the places that libxcb connects to for each form
// of display name, here served by listeners of the test's own instead of an X server.
#include "screen/x11/DisplaySocket.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using screen::x11::DisplayAcceptsConnections;

// A listening socket, closed with the object.
class Listener {
public:
    Listener() = default;
    ~Listener() { Close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // On 127.0.0.1, at a port that the system picks; returns the display number of that port.
    int Tcp() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (bind(fd_, generic, length) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, generic, &length) != 0) {
            return -1;
        }
        return ntohs(address.sin_port) - 6000;
    }

    // At the abstract name of the first display from first on whose name nothing is bound;
    // returns that display's number.
    int Abstract(int first) {
        for (int display = first; display < first + 100; ++display) {
            Close();
            fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                listen(fd_, 4) == 0) {
                return display;
            }
        }
        return -1;
    }

    void Close() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};

TEST(DisplaySocketTest, ATcpDisplayIsFoundAtItsPortOnItsHost) {
    Listener listener;
    const int display = listener.Tcp();
    ASSERT_GT(display, 0);
    const std::string number = std::to_string(display);
    const struct {
        std::string name;
        bool accepts;
    } cases[] = {
        {"localhost:" + number, true},
        {"127.0.0.1:" + number + ".0", true},
        {"tcp/127.0.0.1:" + number, true},
        {"inet/127.0.0.1:" + number, true},
        // With neither host nor protocol, TCP on this machine comes after the Unix sockets.
        {":" + number, true},
        // A host or protocol "unix" asks for the Unix sockets alone.
        {"unix:" + number, false},
        {"unix/:" + number, false},
        {"unix/localhost:" + number, false},
        {"decnet/127.0.0.1:" + number, false},
        {"127.0.0.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayAcceptsConnections(c.name.c_str()), c.accepts) << c.name;
    }
    listener.Close();
    EXPECT_FALSE(DisplayAcceptsConnections(("localhost:" + number).c_str()));
}

TEST(DisplaySocketTest, ALocalDisplayIsFoundAtItsAbstractUnixSocket) {
    Listener listener;
    // Far above the numbers that servers on a desktop or in a test take.
    const int display = listener.Abstract(4200);
    ASSERT_GT(display, 0);
    const std::string number = std::to_string(display);
    for (const std::string& name : {":" + number, "unix:" + number, "unix/:" + number + ".1"}) {
        EXPECT_TRUE(DisplayAcceptsConnections(name.c_str())) << name;
    }
}

TEST(DisplaySocketTest, DisplayNamesTheDisplayWhenNoNameIsGiven) {
    Listener listener;
    const int display = listener.Tcp();
    ASSERT_GT(display, 0);
    const char* saved = std::getenv("DISPLAY");
    const std::string kept = saved != nullptr ? saved : "";
    setenv("DISPLAY", ("localhost:" + std::to_string(display)).c_str(), 1);
    const bool accepts = DisplayAcceptsConnections(nullptr) && DisplayAcceptsConnections("");
    unsetenv("DISPLAY");
    const bool acceptsUnset = DisplayAcceptsConnections(nullptr);
    if (saved != nullptr) {
        setenv("DISPLAY", kept.c_str(), 1);
    }
    EXPECT_TRUE(accepts);
    EXPECT_FALSE(acceptsUnset);
}

}  // namespace
