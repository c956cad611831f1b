// The Wayland layer against a compositor of the test's own (fake_compositor), which sends frame
// callbacks only when told to: no frame may be drawn before the compositor asks for it.
#include "screen/wayland/WaylandPlatform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "screen/modulDirectX.h"
#include "screen/wayland/WaylandConnection.h"

namespace {

using namespace std::chrono_literals;

// The compositor in a process of its own, talked to over its standard input and output.
class FakeCompositor {
public:
    FakeCompositor() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tavrel-fake-compositor-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", "fake", 1);
        int toChild[2];
        int fromChild[2];
        // Close-on-exec, so that the compositor holds no end of its own input open: it ends when
        // the test closes that.
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
            std::abort();
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            execl(FAKE_COMPOSITOR, FAKE_COMPOSITOR, "fake", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        commands_ = fdopen(toChild[1], "w");
        answers_ = fdopen(fromChild[0], "r");
        ready_ = Read() == "ready";
    }
    ~FakeCompositor() {
        // Its end also ends every wait of the client on it.
        std::fclose(commands_);
        int status = 0;
        waitpid(pid_, &status, 0);
        std::fclose(answers_);
        std::filesystem::remove_all(folder_);
    }
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    bool ready() const { return ready_; }
    std::string Ask(const std::string& command) {
        std::fprintf(commands_, "%s\n", command.c_str());
        std::fflush(commands_);
        return Read();
    }
    int Commits() { return std::stoi(Ask("commits").substr(8)); }
    void Quit() {
        std::fclose(commands_);
        commands_ = std::fopen("/dev/null", "w");
    }

private:
    std::string Read() {
        char line[128] = {};
        if (std::fgets(line, sizeof line, answers_) == nullptr) {
            return {};
        }
        std::string text(line);
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }

    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::FILE* commands_ = nullptr;
    std::FILE* answers_ = nullptr;
    bool ready_ = false;
};

TEST(WaylandLayerTest, NoFrameIsDrawnUntilTheCompositorAsksForIt) {
    FakeCompositor compositor;
    ASSERT_TRUE(compositor.ready());
    std::uint32_t output = 0;
    {
        screen::wayland::WaylandConnection probe;
        ASSERT_EQ(probe.outputs().size(), 1U);
        output = probe.outputs().front().name;
    }
    auto platform = std::make_unique<screen::wayland::WaylandPlatform>(output);
    EXPECT_EQ(platform->Screen().Width, 640 * 15);
    auto display = std::make_unique<screen::modulDirectX>(*platform);
    display->InitDisplay(platform->MainWindow().HWND(), {"Symbol", 12, 400, 2});
    const auto flip = [&] {
        display->PrimarySurface->Flip(*display->BackSurface, screen::DDFLIP_WAIT);
    };

    // Taking the display showed a first, black frame at once; the next one waits for the
    // callback that the first asked for.
    EXPECT_EQ(compositor.Commits(), 1);
    std::future<void> second = std::async(std::launch::async, flip);
    const bool drawnUnasked = second.wait_for(300ms) == std::future_status::ready;
    EXPECT_FALSE(drawnUnasked) << "a frame was drawn without a frame callback";
    EXPECT_EQ(compositor.Commits(), 1);

    EXPECT_EQ(compositor.Ask("frame"), "frame 1");
    const bool drawnWhenAsked = second.wait_for(2s) == std::future_status::ready;
    if (!drawnWhenAsked) {
        // Ends the wait, whatever it waits for, so that the test fails rather than hangs.
        compositor.Quit();
    }
    EXPECT_TRUE(drawnWhenAsked) << "the frame callback did not let the frame through";
    second.wait();
    EXPECT_EQ(compositor.Commits(), 2);
}

}  // namespace
