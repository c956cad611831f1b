// A Wayland compositor of the tests' own, as small as the rain's layer needs:
//   fake_compositor SOCKET [OUTPUTS [OPTION...]]
// OUTPUTS outputs (1 unless said; the first 640 x 480, each next one 160 x 120 larger), shared
// memory, the compositor, the layer shell and a seat with a keyboard. The options:
//   no-layer-shell  leaves the layer shell out, as GNOME's and weston's compositors do
//   xdg-shell       offers the XDG shell, whose toplevels it configures at their full-screen
//                   output's size (the first output's for none)
//   zero-size       configures toplevels at 0 x 0, which leaves the size to the client
//   scale=N         gives every output the integer scale N: surfaces are configured at the
//                   output's size divided by N
//   fractional=N    offers the viewporter and fractional scale, and sends the preferred scale N
//                   (in 120ths) to each surface's fractional-scale object as it is made
// It listens on the socket named on its command line, in XDG_RUNTIME_DIR, and prints "ready" once
// it does. Then it reads commands on standard input, one a line, and answers each with a line:
//   commits     -> "commits N": how many commits have shown a buffer so far
//   frame       -> "frame N": sends the frame callbacks that wait, N of them
//   frames      -> "frames": from now on answers every frame callback at once
//   close       -> "close": closes every layer surface and toplevel
//   remove      -> "remove": takes the last output away, as unplugging it would
//   key         -> "key": presses and releases a key on every keyboard
//   replug      -> "replug": the seat's keyboard goes and another comes, as a USB one unplugged
//                  and plugged in again would; no key reaches the keyboards given out before
//   keyboards   -> "keyboards N": how many keyboards the clients hold that keys reach
//   scale N     -> "scale": sends the preferred scale N to every fractional-scale object
//   configure W H -> "configure": configures every layer surface and toplevel anew at W x H
//   surfaces    -> "surfaces N": how many surfaces were made so far
//   damage I    -> "damage N AREA": the damage rectangles of the last commit of surface I that
//                  showed a buffer, and the pixels that they cover, overlaps counted twice
//   opaque I    -> "opaque 1" when that commit showed surface I marked opaque all over (its
//                  viewport's destination, else its buffer over its buffer scale), else "opaque 0"
//   surface I   -> "surface I:" and what surface I (from 0, in the order they were made) was told
//                  and did, in order, each a word: "buffer-scale=S", "viewport", "fractional",
//                  "layer=O" or "toplevel" (the role, O the output's number from 0),
//                  "fullscreen=O" ("fullscreen=none" for no output), "configure=SERIAL:WxH",
//                  "ack=SERIAL", "destination=WxH", and "buffer=WxH" for each commit that shows a
//                  buffer of another size than the one before
// It sends no frame callback unless told to, and ends when its standard input does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <wayland-server.h>

#include "fractional-scale-v1-server-protocol.h"
#include "viewporter-server-protocol.h"
#include "xdg-shell-server-protocol.h"

// The generated header names a parameter "namespace", a keyword of C++.
// Clang warns of any macro named like a keyword, which this one is on purpose.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define namespace layerNamespace
#include "wlr-layer-shell-unstable-v1-server-protocol.h"
#undef namespace
#ifdef __clang__
#pragma clang diagnostic pop
#endif

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A rectangle of a region, its far edges exclusive; wide enough for any sum of a request's values.
struct Box {
    long long left;
    long long top;
    long long right;
    long long bottom;
};

// What a region was made of. A subtraction is not worked out: a region with one counts as
// covering nothing.
struct Region {
    std::vector<Box> added;
    bool subtracted = false;

    bool Covers(int width, int height) const {
        return !subtracted && std::any_of(added.begin(), added.end(), [&](const Box& box) {
            return box.left <= 0 && box.top <= 0 && box.right >= width && box.bottom >= height;
        });
    }
};

// A buffer of the client's, which it may destroy at any time: forgotten then.
class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { Set(nullptr); }

    wl_resource* get() const { return buffer_; }
    void Set(wl_resource* buffer) {
        if (buffer_ != nullptr) {
            wl_list_remove(&gone_.link);
        }
        buffer_ = buffer;
        if (buffer_ != nullptr) {
            gone_.notify = [](wl_listener* listener, void*) {
                auto* held = reinterpret_cast<Held*>(reinterpret_cast<char*>(listener) -
                                                     offsetof(Held, gone_));
                wl_list_remove(&listener->link);
                held->buffer_ = nullptr;
            };
            wl_resource_add_destroy_listener(buffer_, &gone_);
        }
    }

private:
    wl_resource* buffer_ = nullptr;
    wl_listener gone_{};
};

// One surface, kept after the surface is destroyed: its objects may be destroyed in any order,
// and each finds it by its number.
struct Record {
    std::string history;
    Held pending;  // the buffer attached since the last commit
    Held shown;
    wl_resource* layer = nullptr;
    wl_resource* xdgSurface = nullptr;
    wl_resource* toplevel = nullptr;
    wl_resource* fractional = nullptr;
    int output = 0;  // the output that its role puts it on
    bool configured = false;
    int shownWidth = 0;
    int shownHeight = 0;
    int bufferScale = 1;
    int destinationWidth = 0;  // 0 for none
    int destinationHeight = 0;
    int damageRects = 0;  // since the last commit
    long long damageArea = 0;
    std::optional<Region> pendingOpaque;  // set since the last commit
    Region opaqueRegion;
    // Of the last commit that showed a buffer.
    int shownDamageRects = 0;
    long long shownDamageArea = 0;
    bool opaque = false;
};

struct Compositor {
    wl_display* display = nullptr;
    std::vector<wl_global*> outputs;
    std::vector<wl_resource*> seats;
    std::vector<wl_resource*> keyboards;
    bool everyFrame = false;
    bool zeroSize = false;
    int scale = 1;
    std::uint32_t preferredScale = 0;  // 0 for no fractional scale
    std::uint32_t serial = 0;
    int commits = 0;
    std::vector<wl_resource*> frames;
    std::deque<Record> records;
    std::string input;
};

Compositor state;

void* Number(std::size_t index) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
}
std::size_t NumberOf(wl_resource* resource) {
    return static_cast<std::size_t>(
        reinterpret_cast<std::uintptr_t>(wl_resource_get_user_data(resource)));
}
Record& RecordOf(wl_resource* resource) {
    return state.records[NumberOf(resource)];
}
void Note(Record& record, const std::string& word) {
    record.history += " " + word;
}
std::string Size(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}
// The output's size in units of a surface's size.
int OutputWidth(int output) {
    return (kWidth + 160 * output) / state.scale;
}
int OutputHeight(int output) {
    return (kHeight + 120 * output) / state.scale;
}

void Destroy(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}

template <class... Args>
void Ignore(wl_client*, wl_resource*, Args...) {}

// A global whose resources keep no state of their own.
template <const wl_interface& Interface, const auto& Implementation>
void Bind(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &Interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &Implementation, nullptr, nullptr);
}

void Attach(wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t) {
    RecordOf(resource).pending.Set(buffer);
}

void Frame(wl_client* client, wl_resource*, uint32_t id) {
    wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
    if (state.everyFrame) {
        wl_callback_send_done(callback, 0);
        wl_resource_destroy(callback);
        return;
    }
    wl_resource_set_destructor(callback, [](wl_resource* gone) { std::erase(state.frames, gone); });
    state.frames.push_back(callback);
}

// Sends a configure of that size to the surface's role.
void Configure(Record& record, int width, int height) {
    const std::uint32_t serial = ++state.serial;
    if (record.layer != nullptr) {
        zwlr_layer_surface_v1_send_configure(record.layer, serial, static_cast<uint32_t>(width),
                                             static_cast<uint32_t>(height));
    } else if (record.toplevel != nullptr) {
        wl_array states;
        wl_array_init(&states);
        *static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t))) =
            XDG_TOPLEVEL_STATE_FULLSCREEN;
        xdg_toplevel_send_configure(record.toplevel, width, height, &states);
        wl_array_release(&states);
        xdg_surface_send_configure(record.xdgSurface, serial);
    } else {
        return;
    }
    Note(record, "configure=" + std::to_string(serial) + ":" + Size(width, height));
}

void DamageBuffer(wl_client*, wl_resource* resource, int32_t, int32_t, int32_t width,
                  int32_t height) {
    Record& record = RecordOf(resource);
    ++record.damageRects;
    record.damageArea += static_cast<long long>(width) * height;
}

void SetOpaqueRegion(wl_client*, wl_resource* resource, wl_resource* region) {
    // The region is taken as it is now: the client may change or destroy it at once.
    RecordOf(resource).pendingOpaque =
        region != nullptr ? *static_cast<Region*>(wl_resource_get_user_data(region)) : Region{};
}

void Commit(wl_client*, wl_resource* resource) {
    Record& record = RecordOf(resource);
    if (record.pendingOpaque) {
        record.opaqueRegion = std::move(*record.pendingOpaque);
        record.pendingOpaque.reset();
    }
    if ((record.layer != nullptr || record.toplevel != nullptr) && !record.configured) {
        record.configured = true;
        const bool zero = record.toplevel != nullptr && state.zeroSize;
        Configure(record, zero ? 0 : OutputWidth(record.output),
                  zero ? 0 : OutputHeight(record.output));
    }
    if (wl_resource* pending = record.pending.get()) {
        ++state.commits;
        if (wl_shm_buffer* buffer = wl_shm_buffer_get(pending)) {
            const int width = wl_shm_buffer_get_width(buffer);
            const int height = wl_shm_buffer_get_height(buffer);
            if (width != record.shownWidth || height != record.shownHeight) {
                Note(record, "buffer=" + Size(width, height));
                record.shownWidth = width;
                record.shownHeight = height;
            }
            // The opaque region is in the surface's own units, not the buffer's pixels.
            const bool viewed = record.destinationWidth > 0;
            record.opaque = record.opaqueRegion.Covers(
                viewed ? record.destinationWidth : width / record.bufferScale,
                viewed ? record.destinationHeight : height / record.bufferScale);
        }
        record.shownDamageRects = record.damageRects;
        record.shownDamageArea = record.damageArea;
        // The compositor holds on to the newest buffer only.
        if (record.shown.get() != nullptr && record.shown.get() != pending) {
            wl_buffer_send_release(record.shown.get());
        }
        record.shown.Set(pending);
        record.pending.Set(nullptr);
    }
    record.damageRects = 0;
    record.damageArea = 0;
}

void SetBufferScale(wl_client*, wl_resource* resource, int32_t scale) {
    Record& record = RecordOf(resource);
    record.bufferScale = scale > 0 ? scale : 1;
    Note(record, "buffer-scale=" + std::to_string(scale));
}

const struct wl_surface_interface kSurface = {Destroy,
                                              Attach,
                                              Ignore<int32_t, int32_t, int32_t, int32_t>,
                                              Frame,
                                              SetOpaqueRegion,
                                              Ignore<wl_resource*>,
                                              Commit,
                                              Ignore<int32_t>,
                                              SetBufferScale,
                                              DamageBuffer,
                                              Ignore<int32_t, int32_t>};

void CreateSurface(wl_client* client, wl_resource* resource, uint32_t id) {
    wl_resource* surface =
        wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(resource), id);
    state.records.emplace_back();
    wl_resource_set_implementation(surface, &kSurface, Number(state.records.size() - 1),
                                   [](wl_resource* gone) {
                                       Record& record = RecordOf(gone);
                                       record.pending.Set(nullptr);
                                       record.shown.Set(nullptr);
                                   });
}

Region& RegionOf(wl_resource* resource) {
    return *static_cast<Region*>(wl_resource_get_user_data(resource));
}

void AddToRegion(wl_client*, wl_resource* resource, int32_t x, int32_t y, int32_t width,
                 int32_t height) {
    RegionOf(resource).added.push_back({x, y, x + 0LL + width, y + 0LL + height});
}

void SubtractFromRegion(wl_client*, wl_resource* resource, int32_t, int32_t, int32_t, int32_t) {
    RegionOf(resource).subtracted = true;
}

const struct wl_region_interface kRegion = {Destroy, AddToRegion, SubtractFromRegion};

void CreateRegion(wl_client* client, wl_resource*, uint32_t id) {
    wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
    wl_resource_set_implementation(region, &kRegion, new Region,
                                   [](wl_resource* gone) { delete &RegionOf(gone); });
}

const struct wl_compositor_interface kCompositor = {CreateSurface, CreateRegion};

const struct wl_output_interface kOutput = {Destroy};

// Each output's resources carry the output's number.
void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource =
        wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kOutput, data, nullptr);
    const int output = static_cast<int>(NumberOf(resource));
    wl_output_send_geometry(resource, 0, 0, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "fake",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, kWidth + 160 * output,
                        kHeight + 120 * output, 60000);
    if (version >= 2) {
        wl_output_send_scale(resource, state.scale);
        wl_output_send_done(resource);
    }
}

const struct zwlr_layer_surface_v1_interface kLayerSurface = {
    Ignore<uint32_t, uint32_t>,
    Ignore<uint32_t>,
    Ignore<int32_t>,
    Ignore<int32_t, int32_t, int32_t, int32_t>,
    Ignore<uint32_t>,
    Ignore<wl_resource*>,
    Ignore<uint32_t>,
    Destroy,
    Ignore<uint32_t>};

void GetLayerSurface(wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surface,
                     wl_resource* output, uint32_t, const char*) {
    wl_resource* layer = wl_resource_create(client, &zwlr_layer_surface_v1_interface,
                                            wl_resource_get_version(resource), id);
    wl_resource_set_implementation(layer, &kLayerSurface, Number(NumberOf(surface)),
                                   [](wl_resource* gone) { RecordOf(gone).layer = nullptr; });
    Record& record = RecordOf(surface);
    record.layer = layer;
    record.output = output != nullptr ? static_cast<int>(NumberOf(output)) : 0;
    Note(record, "layer=" + std::to_string(record.output));
}

const struct zwlr_layer_shell_v1_interface kLayerShell = {GetLayerSurface, Destroy};

void SetFullscreen(wl_client*, wl_resource* resource, wl_resource* output) {
    Record& record = RecordOf(resource);
    record.output = output != nullptr ? static_cast<int>(NumberOf(output)) : 0;
    Note(record, "fullscreen=" + (output != nullptr ? std::to_string(record.output) : "none"));
}

const struct xdg_toplevel_interface kToplevel = {Destroy,
                                                 Ignore<wl_resource*>,
                                                 Ignore<const char*>,
                                                 Ignore<const char*>,
                                                 Ignore<wl_resource*, uint32_t, int32_t, int32_t>,
                                                 Ignore<wl_resource*, uint32_t>,
                                                 Ignore<wl_resource*, uint32_t, uint32_t>,
                                                 Ignore<int32_t, int32_t>,
                                                 Ignore<int32_t, int32_t>,
                                                 Ignore<>,
                                                 Ignore<>,
                                                 SetFullscreen,
                                                 Ignore<>,
                                                 Ignore<>};

void GetToplevel(wl_client* client, wl_resource* resource, uint32_t id) {
    wl_resource* toplevel =
        wl_resource_create(client, &xdg_toplevel_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(toplevel, &kToplevel, Number(NumberOf(resource)),
                                   [](wl_resource* gone) { RecordOf(gone).toplevel = nullptr; });
    Record& record = RecordOf(resource);
    record.toplevel = toplevel;
    Note(record, "toplevel");
}

void AckConfigure(wl_client*, wl_resource* resource, uint32_t serial) {
    Note(RecordOf(resource), "ack=" + std::to_string(serial));
}

const struct xdg_surface_interface kXdgSurface = {
    Destroy, GetToplevel, Ignore<uint32_t, wl_resource*, wl_resource*>,
    Ignore<int32_t, int32_t, int32_t, int32_t>, AckConfigure};

void GetXdgSurface(wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surface) {
    wl_resource* xdg =
        wl_resource_create(client, &xdg_surface_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(xdg, &kXdgSurface, Number(NumberOf(surface)),
                                   [](wl_resource* gone) { RecordOf(gone).xdgSurface = nullptr; });
    RecordOf(surface).xdgSurface = xdg;
}

const struct xdg_wm_base_interface kWmBase = {Destroy, Ignore<uint32_t>, GetXdgSurface,
                                              Ignore<uint32_t>};

void SetDestination(wl_client*, wl_resource* resource, int32_t width, int32_t height) {
    Record& record = RecordOf(resource);
    record.destinationWidth = width > 0 ? width : 0;
    record.destinationHeight = height > 0 ? height : 0;
    Note(record, "destination=" + Size(width, height));
}

const struct wp_viewport_interface kViewport = {
    Destroy, Ignore<wl_fixed_t, wl_fixed_t, wl_fixed_t, wl_fixed_t>, SetDestination};

void GetViewport(wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surface) {
    wl_resource* viewport =
        wl_resource_create(client, &wp_viewport_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(viewport, &kViewport, Number(NumberOf(surface)), nullptr);
    Note(RecordOf(surface), "viewport");
}

const struct wp_viewporter_interface kViewporter = {Destroy, GetViewport};

const struct wp_fractional_scale_v1_interface kFractional = {Destroy};

void GetFractionalScale(wl_client* client, wl_resource* resource, uint32_t id,
                        wl_resource* surface) {
    wl_resource* fractional = wl_resource_create(client, &wp_fractional_scale_v1_interface,
                                                 wl_resource_get_version(resource), id);
    wl_resource_set_implementation(fractional, &kFractional, Number(NumberOf(surface)),
                                   [](wl_resource* gone) { RecordOf(gone).fractional = nullptr; });
    Record& record = RecordOf(surface);
    record.fractional = fractional;
    Note(record, "fractional");
    wp_fractional_scale_v1_send_preferred_scale(fractional, state.preferredScale);
}

const struct wp_fractional_scale_manager_v1_interface kFractionalManager = {Destroy,
                                                                            GetFractionalScale};

const struct wl_keyboard_interface kKeyboard = {Destroy};

void GetKeyboard(wl_client* client, wl_resource* seat, uint32_t id) {
    wl_resource* keyboard =
        wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(keyboard, &kKeyboard, nullptr,
                                   [](wl_resource* gone) { std::erase(state.keyboards, gone); });
    // No keymap: the rain reads none.
    const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
    wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, none, 0);
    close(none);
    state.keyboards.push_back(keyboard);
}

const struct wl_seat_interface kSeat = {Ignore<uint32_t>, GetKeyboard, Ignore<uint32_t>, Destroy};

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* seat =
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(seat, &kSeat, nullptr,
                                   [](wl_resource* gone) { std::erase(state.seats, gone); });
    wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_KEYBOARD);
    state.seats.push_back(seat);
}

void Answer(const std::string& line) {
    const std::string command = line.substr(0, line.find(' '));
    const std::string argument =
        line.size() > command.size() ? line.substr(command.size() + 1) : "";
    if (command == "commits") {
        std::printf("commits %d\n", state.commits);
    } else if (command == "frame") {
        const std::vector<wl_resource*> due = state.frames;
        for (wl_resource* callback : due) {
            wl_callback_send_done(callback, 0);
            wl_resource_destroy(callback);
        }
        std::printf("frame %zu\n", due.size());
    } else if (command == "frames") {
        state.everyFrame = true;
        std::printf("frames\n");
    } else if (command == "remove") {
        if (!state.outputs.empty()) {
            wl_global_destroy(state.outputs.back());
            state.outputs.pop_back();
        }
        std::printf("remove\n");
    } else if (command == "key") {
        for (wl_resource* keyboard : state.keyboards) {
            wl_keyboard_send_key(keyboard, 1, 0, 30, WL_KEYBOARD_KEY_STATE_PRESSED);
            wl_keyboard_send_key(keyboard, 2, 0, 30, WL_KEYBOARD_KEY_STATE_RELEASED);
        }
        std::printf("key\n");
    } else if (command == "replug") {
        state.keyboards.clear();
        for (wl_resource* seat : state.seats) {
            wl_seat_send_capabilities(seat, 0);
            wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_KEYBOARD);
        }
        std::printf("replug\n");
    } else if (command == "keyboards") {
        std::printf("keyboards %zu\n", state.keyboards.size());
    } else if (command == "close") {
        for (const Record& record : state.records) {
            if (record.layer != nullptr) {
                zwlr_layer_surface_v1_send_closed(record.layer);
            }
            if (record.toplevel != nullptr) {
                xdg_toplevel_send_close(record.toplevel);
            }
        }
        std::printf("close\n");
    } else if (command == "scale") {
        for (const Record& record : state.records) {
            if (record.fractional != nullptr) {
                wp_fractional_scale_v1_send_preferred_scale(
                    record.fractional, static_cast<uint32_t>(std::atoi(argument.c_str())));
            }
        }
        std::printf("scale\n");
    } else if (command == "configure") {
        int width = 0;
        int height = 0;
        std::sscanf(argument.c_str(), "%d %d", &width, &height);
        for (Record& record : state.records) {
            Configure(record, width, height);
        }
        std::printf("configure\n");
    } else if (command == "surfaces") {
        std::printf("surfaces %zu\n", state.records.size());
    } else if (command == "damage" || command == "opaque") {
        const auto index = static_cast<std::size_t>(std::atoi(argument.c_str()));
        if (index >= state.records.size()) {
            std::printf("%s none\n", command.c_str());
        } else if (command == "damage") {
            const Record& record = state.records[index];
            std::printf("damage %d %lld\n", record.shownDamageRects, record.shownDamageArea);
        } else {
            std::printf("opaque %d\n", state.records[index].opaque ? 1 : 0);
        }
    } else if (command == "surface") {
        const auto index = static_cast<std::size_t>(std::atoi(argument.c_str()));
        std::printf("surface %zu:%s\n", index,
                    index < state.records.size() ? state.records[index].history.c_str() : " none");
    } else {
        std::printf("unknown %s\n", line.c_str());
    }
    std::fflush(stdout);
}

int ReadCommands(int fd, uint32_t, void*) {
    char chunk[256];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) {
        wl_display_terminate(state.display);
        return 0;
    }
    state.input.append(chunk, static_cast<std::size_t>(got));
    for (std::size_t end; (end = state.input.find('\n')) != std::string::npos;) {
        Answer(state.input.substr(0, end));
        state.input.erase(0, end + 1);
    }
    wl_display_flush_clients(state.display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SOCKET [OUTPUTS [OPTION...]]\n", argv[0]);
        return 2;
    }
    const int outputs = argc >= 3 ? std::atoi(argv[2]) : 1;
    bool layerShell = true;
    bool xdgShell = false;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "no-layer-shell") {
            layerShell = false;
        } else if (option == "xdg-shell") {
            xdgShell = true;
        } else if (option == "zero-size") {
            state.zeroSize = true;
        } else if (option.starts_with("scale=")) {
            state.scale = std::atoi(option.c_str() + 6);
        } else if (option.starts_with("fractional=")) {
            state.preferredScale = static_cast<std::uint32_t>(std::atoi(option.c_str() + 11));
        } else {
            std::fprintf(stderr, "fake_compositor: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (outputs < 1 || state.scale < 1) {
        std::fprintf(stderr, "fake_compositor: no output, or a scale below 1\n");
        return 2;
    }
    state.display = wl_display_create();
    if (wl_display_add_socket(state.display, argv[1]) != 0) {
        std::fprintf(stderr, "fake_compositor: cannot listen on %s\n", argv[1]);
        return 1;
    }
    wl_display_init_shm(state.display);
    wl_global_create(state.display, &wl_compositor_interface, 4, nullptr,
                     Bind<wl_compositor_interface, kCompositor>);
    for (int i = 0; i < outputs; ++i) {
        state.outputs.push_back(wl_global_create(state.display, &wl_output_interface, 2,
                                                 Number(static_cast<std::size_t>(i)), BindOutput));
    }
    wl_global_create(state.display, &wl_seat_interface, 5, nullptr, BindSeat);
    if (layerShell) {
        wl_global_create(state.display, &zwlr_layer_shell_v1_interface, 4, nullptr,
                         Bind<zwlr_layer_shell_v1_interface, kLayerShell>);
    }
    if (xdgShell) {
        wl_global_create(state.display, &xdg_wm_base_interface, 5, nullptr,
                         Bind<xdg_wm_base_interface, kWmBase>);
    }
    if (state.preferredScale != 0) {
        wl_global_create(state.display, &wp_viewporter_interface, 1, nullptr,
                         Bind<wp_viewporter_interface, kViewporter>);
        wl_global_create(state.display, &wp_fractional_scale_manager_v1_interface, 1, nullptr,
                         Bind<wp_fractional_scale_manager_v1_interface, kFractionalManager>);
    }
    wl_event_loop_add_fd(wl_display_get_event_loop(state.display), STDIN_FILENO, WL_EVENT_READABLE,
                         ReadCommands, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    wl_display_run(state.display);
    wl_display_destroy_clients(state.display);
    wl_display_destroy(state.display);
    return 0;
}
