// The Wayland layer against a compositor of the test's own (fake_compositor), which sends frame
// callbacks only when told to: no frame may be drawn before the compositor asks for it.
#include "screen/wayland/WaylandPlatform.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "screen/modulDirectX.h"
#include "screen/wayland/EveryOutput.h"
#include "screen/wayland/ShmBuffers.h"
#include "screen/wayland/WaylandConnection.h"

namespace {

using namespace std::chrono_literals;

// The compositor in a process of its own, talked to over its standard input and output.
class FakeCompositor {
public:
    explicit FakeCompositor(int outputs = 1) {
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
            const std::string count = std::to_string(outputs);
            execl(FAKE_COMPOSITOR, FAKE_COMPOSITOR, "fake", count.c_str(),
                  static_cast<char*>(nullptr));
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

// Every damage rectangle costs the compositor, so glyphs close together reach it as the one
// rectangle around them, and only glyphs far apart as rectangles of their own; and it is told
// that the rain hides whatever lies beneath its surface.
TEST(WaylandLayerTest, TheCompositorGetsFewDamageRectanglesOverAnOpaqueSurface) {
    FakeCompositor compositor;
    ASSERT_TRUE(compositor.ready());
    EXPECT_EQ(compositor.Ask("frames"), "frames");
    std::uint32_t output = 0;
    {
        screen::wayland::WaylandConnection probe;
        ASSERT_EQ(probe.outputs().size(), 1U);
        output = probe.outputs().front().name;
    }
    screen::wayland::WaylandPlatform platform(output);
    screen::modulDirectX display(platform);
    display.InitDisplay(platform.MainWindow().HWND(), {"Symbol", 12, 400, 2});
    EXPECT_EQ(compositor.Ask("damage"), "damage 1 307200") << "the first frame goes whole";
    EXPECT_EQ(compositor.Ask("opaque"), "opaque 1");

    const auto damage = [&] {
        std::istringstream answer(compositor.Ask("damage"));
        std::string word;
        int rects = 0;
        long long area = 0;
        answer >> word >> rects >> area;
        return std::pair{rects, area};
    };
    screen::Surface& back = *display.BackSurface;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> glyphs;
        bool together;   // in the one rectangle around them, or each in rectangles of its own
        long long most;  // pixels of damage
    };
    const Case cases[] = {
        {"eight glyphs in 200 x 100 pixels",
         {{100, 100},
          {150, 100},
          {200, 100},
          {250, 100},
          {100, 160},
          {150, 160},
          {200, 160},
          {250, 160}},
         true,
         300 * 140},
        {"two glyphs in opposite corners", {{8, 8}, {610, 450}}, false, 20000},
    };
    for (const Case& c : cases) {
        back.SetForeColor(0x00FF00);
        for (const auto& [x, y] : c.glyphs) {
            back.DrawText(x, y, u"A", false);
        }
        display.PrimarySurface->Flip(back, screen::DDFLIP_WAIT);
        const auto [rects, area] = damage();
        if (c.together) {
            EXPECT_EQ(rects, 1) << c.name;
        } else {
            EXPECT_GE(rects, 2) << c.name;
        }
        EXPECT_GT(area, 0) << c.name;
        EXPECT_LT(area, c.most) << c.name;
        // Cleared frames take the glyphs away again, from both buffers.
        for (int i = 0; i < 2; ++i) {
            display.ClearSurface(back);
            display.PrimarySurface->Flip(back, screen::DDFLIP_WAIT);
        }
    }
}

TEST(WaylandLayerTest, ACompositorWithoutTheLayerShellIsToldApartFromNone) {
    {
        FakeCompositor compositor(0);
        ASSERT_TRUE(compositor.ready());
        EXPECT_THROW(screen::wayland::RunOnEveryOutput([](std::uint32_t) {}, nullptr),
                     screen::wayland::CannotCover);
    }
    // The compositor's socket is gone with it.
    EXPECT_THROW(screen::wayland::RunOnEveryOutput([](std::uint32_t) {}, nullptr),
                 screen::wayland::NoCompositor);
}

TEST(WaylandLayerTest, BuffersOfNoPixelOrOfMoreThanAPoolCanHoldAreRefused) {
    FakeCompositor compositor;
    ASSERT_TRUE(compositor.ready());
    screen::wayland::WaylandConnection wayland;
    screen::wayland::ShmBuffers buffers(wayland);
    for (const auto& [width, height] : {std::pair{0, 480}, {640, 0}, {-1, 480}, {20000, 20000}}) {
        EXPECT_THROW(buffers.Acquire(width, height), screen::DisplayError)
            << width << " x " << height;
    }
    EXPECT_EQ(buffers.Acquire(640, 480), 0);
    EXPECT_TRUE(buffers.fresh());
}

// What a rain on one output saw: it ends at its first key or close request.
class OneRain final : public screen::WindowEvents {
public:
    void KeyDown(std::int32_t, std::int32_t) override { keyed = true; }
    void Unload(std::int32_t&) override { closed = true; }
    bool keyed = false;
    bool closed = false;
};

[[noreturn]] void Lost() {
    std::fprintf(stderr, "the fake compositor went away\n");
    std::abort();
}

TEST(WaylandLayerTest, AnOutputThatGoesTakesItsRainAndTheOtherRainsOnUntilAKey) {
    FakeCompositor compositor(2);
    ASSERT_TRUE(compositor.ready());
    EXPECT_EQ(compositor.Ask("frames"), "frames");
    std::mutex lock;
    std::vector<std::string> ends;
    std::atomic<int> frames[2] = {0, 0};
    std::atomic<int> started = 0;
    const auto rain = [&](std::uint32_t output) {
        const int index = started++;
        screen::wayland::WaylandPlatform platform(output);
        screen::modulDirectX display(platform);
        display.InitDisplay(platform.MainWindow().HWND(), {"Symbol", 12, 400, 2});
        OneRain events;
        // Bounded: a rain that never ends fails the test rather than holding it.
        for (int frame = 0; frame < 2000 && !events.keyed && !events.closed; ++frame) {
            display.PrimarySurface->Flip(*display.BackSurface, screen::DDFLIP_WAIT);
            platform.MainWindow().DoEvents(events);
            ++frames[index];
        }
        const std::lock_guard held(lock);
        ends.push_back(events.keyed ? "key" : events.closed ? "closed" : "neither");
    };
    std::future<void> run =
        std::async(std::launch::async, [&] { screen::wayland::RunOnEveryOutput(rain, &Lost); });
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            std::this_thread::sleep_for(5ms);
        }
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return frames[0] > 3 && frames[1] > 3; })) << "no rain on both";

    EXPECT_EQ(compositor.Ask("remove"), "remove");
    ASSERT_TRUE(waitFor([&] {
        const std::lock_guard held(lock);
        return ends.size() == 1;
    })) << "the rain of the output that went goes on";
    EXPECT_EQ(ends.front(), "closed");
    const int before = frames[0] + frames[1];
    EXPECT_TRUE(waitFor([&] { return frames[0] + frames[1] > before + 10; }))
        << "the other output's rain stopped too";

    EXPECT_EQ(compositor.Ask("key"), "key");
    const bool ended = run.wait_for(2s) == std::future_status::ready;
    if (!ended) {
        compositor.Quit();
    }
    ASSERT_TRUE(ended) << "a key did not end the rain that was left";
    run.get();
    ASSERT_EQ(ends.size(), 2U);
    EXPECT_EQ(ends.back(), "key");
}

}  // namespace
