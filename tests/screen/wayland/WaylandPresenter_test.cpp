// The Wayland layer against a compositor of the test's own (fake_compositor), which sends frame
// callbacks only when told to: no frame may be drawn before the compositor asks for it.
#include "screen/wayland/WaylandPlatform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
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

// The compositor in a process of its own, talked to over its standard input and output; options
// as fake_compositor.cpp says.
class FakeCompositor {
public:
    explicit FakeCompositor(int outputs = 1, std::vector<std::string> options = {}) {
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
            options.insert(options.begin(), {FAKE_COMPOSITOR, "fake", std::to_string(outputs)});
            std::vector<char*> arguments;
            for (std::string& option : options) {
                arguments.push_back(option.data());
            }
            arguments.push_back(nullptr);
            execv(FAKE_COMPOSITOR, arguments.data());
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
    // Whether the compositor has taken that many commits that show a buffer, within 2 s: a
    // client's commit comes on its own socket, which the compositor may read after a command
    // sent later.
    bool SawCommits(int count) {
        for (int tries = 0; tries < 2000; ++tries) {
            if (Commits() >= count) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    // What the surface made index-th was told and did, a word each, in order.
    std::vector<std::string> History(int index) {
        const std::string answer = Ask("surface " + std::to_string(index));
        std::vector<std::string> words;
        std::istringstream read(answer.substr(answer.find(':') + 1));
        for (std::string word; read >> word;) {
            words.push_back(word);
        }
        return words;
    }
    void Quit() {
        std::fclose(commands_);
        commands_ = std::fopen("/dev/null", "w");
    }

private:
    std::string Read() {
        std::string text;
        char part[256] = {};
        while (std::fgets(part, sizeof part, answers_) != nullptr) {
            text += part;
            if (text.back() == '\n') {
                text.pop_back();
                break;
            }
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
    ASSERT_TRUE(compositor.SawCommits(1));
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
    EXPECT_TRUE(compositor.SawCommits(2));
    EXPECT_EQ(compositor.Commits(), 2);
}

// Every damage rectangle costs the compositor, so glyphs close together reach it as the one
// rectangle around them, and only glyphs far apart as rectangles of their own; and it is told
// that the rain hides whatever lies beneath its surface, whatever the surface's role and scale.
TEST(WaylandLayerTest, TheCompositorGetsFewDamageRectanglesOverAnOpaqueSurface) {
    struct Compositor {
        const char* name;
        std::vector<std::string> options;
        long long whole;  // pixels of the buffer
    };
    const Compositor compositors[] = {
        {"layer surface", {}, 640 * 480},
        {"toplevel", {"no-layer-shell", "xdg-shell"}, 640 * 480},
        // The opaque region is in the surface's units, the damage in the buffer's pixels.
        {"layer surface at fractional scale 1.5", {"fractional=180"}, 960 * 720},
    };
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
    for (const Compositor& tested : compositors) {
        SCOPED_TRACE(tested.name);
        FakeCompositor compositor(1, tested.options);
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
        int shown = 1;
        ASSERT_TRUE(compositor.SawCommits(shown));
        EXPECT_EQ(compositor.Ask("damage 0"), "damage 1 " + std::to_string(tested.whole))
            << "the first frame goes whole";
        EXPECT_EQ(compositor.Ask("opaque 0"), "opaque 1");

        const auto damage = [&] {
            std::istringstream answer(compositor.Ask("damage 0"));
            std::string word;
            int rects = 0;
            long long area = 0;
            answer >> word >> rects >> area;
            return std::pair{rects, area};
        };
        screen::Surface& back = *display.BackSurface;
        for (const Case& c : cases) {
            back.SetForeColor(0x00FF00);
            for (const auto& [x, y] : c.glyphs) {
                back.DrawText(x, y, u"A", false);
            }
            display.PrimarySurface->Flip(back, screen::DDFLIP_WAIT);
            ASSERT_TRUE(compositor.SawCommits(++shown)) << c.name;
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
                ASSERT_TRUE(compositor.SawCommits(++shown)) << c.name;
            }
        }
        EXPECT_EQ(compositor.Ask("opaque 0"), "opaque 1") << "after the frames";
    }
}

TEST(WaylandLayerTest, ACompositorWithNeitherShellIsToldApartFromNone) {
    {
        FakeCompositor compositor(1, {"no-layer-shell"});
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

// Whether done() holds within 2 s.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

// The rain on every output of the compositor, each until its first key or close request, as the
// program runs it; counts each one's frames and how it ended.
class Rains {
public:
    static constexpr int kMostOutputs = 4;

    explicit Rains(FakeCompositor& compositor) : compositor_(compositor) {
        run_ = std::async(std::launch::async, [this] {
            screen::wayland::RunOnEveryOutput([this](std::uint32_t output) { Rain(output); },
                                              &Lost);
        });
    }
    ~Rains() {
        if (!Ended()) {
            // Ends every wait of the rains: the test fails rather than hangs.
            compositor_.Quit();
        }
        run_.wait();
    }
    Rains(const Rains&) = delete;
    Rains& operator=(const Rains&) = delete;

    // The frames shown so far by the rain that started index-th.
    int frames(int index) const { return frames_[index]; }
    int frames() const { return frames_[0] + frames_[1] + frames_[2] + frames_[3]; }
    // How each rain that has returned ended, in the order they did: "key", "closed", "neither"
    // for one that ran out of time, or "error: " and what was thrown.
    std::vector<std::string> ends() {
        const std::lock_guard held(lock_);
        return ends_;
    }
    // Whether every rain has returned within 2 s.
    bool Ended() { return run_.wait_for(2s) == std::future_status::ready; }

private:
    void Rain(std::uint32_t output) {
        const int index = started_++;
        std::string end;
        try {
            screen::wayland::WaylandPlatform platform(output);
            screen::modulDirectX display(platform);
            display.InitDisplay(platform.MainWindow().HWND(), {"Symbol", 12, 400, 2});
            OneRain events;
            // Bounded: a rain that never ends fails the test rather than holding it.
            const auto last = std::chrono::steady_clock::now() + 20s;
            while (!events.keyed && !events.closed && std::chrono::steady_clock::now() < last) {
                display.PrimarySurface->Flip(*display.BackSurface, screen::DDFLIP_WAIT);
                platform.MainWindow().DoEvents(events);
                ++frames_[index % kMostOutputs];
            }
            end = events.keyed ? "key" : events.closed ? "closed" : "neither";
        } catch (const std::exception& error) {
            end = std::string("error: ") + error.what();
        }
        const std::lock_guard held(lock_);
        ends_.push_back(end);
    }

    FakeCompositor& compositor_;
    std::future<void> run_;
    std::mutex lock_;
    std::vector<std::string> ends_;
    std::atomic<int> frames_[kMostOutputs] = {0, 0, 0, 0};
    std::atomic<int> started_ = 0;
};

TEST(WaylandLayerTest, AnOutputThatGoesTakesItsRainAndTheOtherRainsOnUntilAKey) {
    FakeCompositor compositor(2);
    ASSERT_TRUE(compositor.ready());
    EXPECT_EQ(compositor.Ask("frames"), "frames");
    Rains rains(compositor);
    ASSERT_TRUE(WaitFor([&] { return rains.frames(0) > 3 && rains.frames(1) > 3; }))
        << "no rain on both";

    EXPECT_EQ(compositor.Ask("remove"), "remove");
    ASSERT_TRUE(WaitFor([&] { return rains.ends().size() == 1; }))
        << "the rain of the output that went goes on";
    EXPECT_EQ(rains.ends().front(), "closed");
    const int before = rains.frames();
    EXPECT_TRUE(WaitFor([&] { return rains.frames() > before + 10; }))
        << "the other output's rain stopped too";

    EXPECT_EQ(compositor.Ask("key"), "key");
    ASSERT_TRUE(rains.Ended()) << "a key did not end the rain that was left";
    EXPECT_EQ(rains.ends(), (std::vector<std::string>{"closed", "key"}));
}

TEST(WaylandLayerTest, AKeyboardPluggedInAgainDuringTheRainEndsIt) {
    FakeCompositor compositor(1);
    ASSERT_TRUE(compositor.ready());
    EXPECT_EQ(compositor.Ask("frames"), "frames");
    Rains rains(compositor);
    ASSERT_TRUE(WaitFor([&] { return rains.frames(0) > 3; })) << "no rain";
    // Each connection holds a keyboard of its own: the one that waits for the outputs too.
    const std::string held = compositor.Ask("keyboards");

    EXPECT_EQ(compositor.Ask("replug"), "replug");
    ASSERT_TRUE(WaitFor([&] { return compositor.Ask("keyboards") == held; }))
        << "the rain took no keyboard that came after the first";
    EXPECT_EQ(compositor.Ask("key"), "key");
    ASSERT_TRUE(rains.Ended()) << "a key of the new keyboard did not end the rain";
    EXPECT_EQ(rains.ends(), std::vector<std::string>{"key"});
}

// The position of the first word of history that starts with prefix; history.size() for none.
std::size_t Find(const std::vector<std::string>& history, std::string_view prefix) {
    std::size_t at = 0;
    while (at < history.size() && !history[at].starts_with(prefix)) {
        ++at;
    }
    return at;
}

// The words of history that start with prefix.
std::vector<std::string> Every(const std::vector<std::string>& history, std::string_view prefix) {
    std::vector<std::string> found;
    for (const std::string& word : history) {
        if (word.starts_with(prefix)) {
            found.push_back(word);
        }
    }
    return found;
}

std::string SizeOfOutput(int output) {
    return std::to_string(640 + 160 * output) + "x" + std::to_string(480 + 120 * output);
}

TEST(WaylandLayerTest, TheBufferHasTheOutputsOwnPixelsAtItsIntegerOrFractionalScale) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string configured;  // the surface's size, in the units of surfaces
        std::string buffer;
        std::vector<std::string> bufferScales;  // what set_buffer_scale was sent
        bool viewport;
    };
    const Case cases[] = {
        {"no scale", {}, "640x480", "640x480", {"buffer-scale=1"}, false},
        {"integer scale 2", {"scale=2"}, "320x240", "640x480", {"buffer-scale=2"}, false},
        {"fractional scale 1.5", {"fractional=180"}, "640x480", "960x720", {}, true},
        // The fractional scale is the one the compositor shows the surface at.
        {"fractional 1.5 on integer 2",
         {"scale=2", "fractional=180"},
         "320x240",
         "480x360",
         {},
         true},
        {"toplevel, integer scale 2",
         {"no-layer-shell", "xdg-shell", "scale=2"},
         "320x240",
         "640x480",
         {"buffer-scale=2"},
         false},
        {"toplevel, fractional scale 1.5",
         {"no-layer-shell", "xdg-shell", "fractional=180"},
         "640x480",
         "960x720",
         {},
         true},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.name);
        FakeCompositor compositor(1, tested.options);
        ASSERT_TRUE(compositor.ready());
        std::uint32_t output = 0;
        {
            screen::wayland::WaylandConnection probe;
            output = probe.outputs().front().name;
        }
        screen::wayland::WaylandPlatform platform(output);
        screen::modulDirectX display(platform);
        display.InitDisplay(platform.MainWindow().HWND(), {"Symbol", 12, 400, 2});

        const std::vector<std::string> history = compositor.History(0);
        const std::string told = testing::PrintToString(history);
        EXPECT_EQ(Every(history, "configure="),
                  std::vector<std::string>{"configure=1:" + tested.configured})
            << told;
        EXPECT_EQ(Every(history, "buffer="), std::vector<std::string>{"buffer=" + tested.buffer})
            << told;
        EXPECT_EQ(Every(history, "buffer-scale="), tested.bufferScales) << told;
        EXPECT_EQ(Every(history, "viewport").size() + Every(history, "fractional").size() +
                      Every(history, "destination=").size(),
                  tested.viewport ? 3U : 0U)
            << told;
        if (tested.viewport) {
            EXPECT_EQ(Every(history, "destination="),
                      std::vector<std::string>{"destination=" + tested.configured})
                << told;
            EXPECT_LT(Find(history, "destination="), Find(history, "buffer=")) << told;
        }
        // The grid is laid out in the buffer's pixels.
        const std::string width = tested.buffer.substr(0, tested.buffer.find('x'));
        EXPECT_EQ(platform.Screen().Width, std::stoi(width) * 15);
    }
}

TEST(WaylandLayerTest, ANewFractionalScaleOrSizeMakesANewBufferShownAtTheSurfacesSize) {
    FakeCompositor compositor(1, {"fractional=180"});
    ASSERT_TRUE(compositor.ready());
    EXPECT_EQ(compositor.Ask("frames"), "frames");
    Rains rains(compositor);
    ASSERT_TRUE(WaitFor([&] { return rains.frames(0) > 3; })) << "no rain";
    const auto shown = [&](const std::string& buffer) {
        return WaitFor([&] { return !Every(compositor.History(0), buffer).empty(); });
    };
    ASSERT_TRUE(shown("buffer=960x720")) << testing::PrintToString(compositor.History(0));

    EXPECT_EQ(compositor.Ask("scale 240"), "scale");
    EXPECT_TRUE(shown("buffer=1280x960")) << testing::PrintToString(compositor.History(0));
    // 641 x 481 at 1.5 is 961.5 x 721.5: rounded half away from zero.
    EXPECT_EQ(compositor.Ask("scale 180"), "scale");
    EXPECT_EQ(compositor.Ask("configure 641 481"), "configure");
    EXPECT_TRUE(shown("buffer=962x722")) << testing::PrintToString(compositor.History(0));

    const std::vector<std::string> history = compositor.History(0);
    EXPECT_EQ(Every(history, "destination="),
              (std::vector<std::string>{"destination=640x480", "destination=641x481"}))
        << testing::PrintToString(history);
    EXPECT_LT(Find(history, "destination=641x481"), Find(history, "buffer=962x722"));
    EXPECT_EQ(Every(history, "buffer-scale="), std::vector<std::string>{});
    EXPECT_EQ(compositor.Ask("key"), "key");
    ASSERT_TRUE(rains.Ended()) << "a key did not end the rain";
}

TEST(WaylandLayerTest, WithoutTheLayerShellEachOutputGetsAFullScreenToplevelUntilAKey) {
    for (const bool zero : {false, true}) {
        SCOPED_TRACE(zero ? "configured at 0 x 0" : "configured at the output's size");
        std::vector<std::string> options = {"no-layer-shell", "xdg-shell"};
        if (zero) {
            options.push_back("zero-size");
        }
        FakeCompositor compositor(2, options);
        ASSERT_TRUE(compositor.ready());
        EXPECT_EQ(compositor.Ask("frames"), "frames");
        Rains rains(compositor);
        ASSERT_TRUE(WaitFor([&] { return rains.frames(0) > 3 && rains.frames(1) > 3; }))
            << "no rain on both: " << testing::PrintToString(rains.ends());
        ASSERT_EQ(compositor.Ask("surfaces"), "surfaces 2");

        std::vector<std::string> fullscreen;
        for (const int surface : {0, 1}) {
            const std::vector<std::string> history = compositor.History(surface);
            const std::string told = testing::PrintToString(history);
            EXPECT_EQ(Every(history, "toplevel").size(), 1U) << told;
            const std::vector<std::string> outputs = Every(history, "fullscreen=");
            ASSERT_EQ(outputs.size(), 1U) << told;
            ASSERT_NE(outputs.front(), "fullscreen=none") << told;
            fullscreen.push_back(outputs.front());
            const std::string size = SizeOfOutput(std::stoi(outputs.front().substr(11)));
            // The configure is acked before the first buffer, which has its size.
            const std::size_t configure = Find(history, "configure=");
            ASSERT_LT(configure, history.size()) << told;
            const std::string serial =
                history[configure].substr(10, history[configure].find(':') - 10);
            EXPECT_EQ(history[configure], "configure=" + serial + ":" + (zero ? "0x0" : size));
            const std::size_t buffer = Find(history, "buffer=");
            ASSERT_LT(buffer, history.size()) << told;
            EXPECT_LT(Find(history, "ack=" + serial), buffer) << told;
            EXPECT_EQ(history[buffer], "buffer=" + size) << told;
        }
        std::sort(fullscreen.begin(), fullscreen.end());
        EXPECT_EQ(fullscreen, (std::vector<std::string>{"fullscreen=0", "fullscreen=1"}));

        // A later size is taken with its ack too.
        EXPECT_EQ(compositor.Ask("configure 600 400"), "configure");
        for (const int surface : {0, 1}) {
            ASSERT_TRUE(WaitFor([&] {
                return !Every(compositor.History(surface), "buffer=600x400").empty();
            })) << testing::PrintToString(compositor.History(surface));
            const std::vector<std::string> history = compositor.History(surface);
            const std::string configure = Every(history, "configure=").back();
            EXPECT_EQ(configure.substr(configure.find(':')), ":600x400");
            EXPECT_LT(Find(history, "ack=" + configure.substr(10, configure.find(':') - 10)),
                      Find(history, "buffer=600x400"));
        }

        EXPECT_EQ(compositor.Ask("key"), "key");
        ASSERT_TRUE(rains.Ended()) << "a key did not end the rains";
        EXPECT_EQ(rains.ends(), (std::vector<std::string>{"key", "key"}));
    }
}

}  // namespace
