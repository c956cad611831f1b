// A Wayland compositor of the tests' own, as small as the rain's layer needs: outputs of
// 640 x 480 (one, or as many as its second argument says), shared memory, the compositor, the
// layer shell (left out when the second argument is 0) and a seat with a keyboard. It listens on
// the socket named on its command line, in XDG_RUNTIME_DIR, and prints "ready" once it does. Then
// it reads commands on standard input, one a line, and answers each with a line:
//   commits  -> "commits N": how many commits have shown a buffer so far
//   damage   -> "damage N AREA": the damage rectangles of the last of them, and the pixels that
//               they cover, overlaps counted twice
//   opaque   -> "opaque 1" when the last of them showed a surface marked opaque over all of
//               640 x 480, else "opaque 0"
//   frame    -> "frame N": sends the frame callbacks that wait, N of them
//   frames   -> "frames": from now on answers every frame callback at once
//   close    -> "close": closes every layer surface
//   remove   -> "remove": takes the last output away, as unplugging it would
//   key      -> "key": presses and releases a key on every keyboard
// It sends no frame callback unless told to, and ends when its standard input does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <wayland-server.h>

// The generated header names a parameter "namespace", a keyword of C++.
#define namespace layerNamespace
#include "wlr-layer-shell-unstable-v1-server-protocol.h"
#undef namespace

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Compositor {
    wl_display* display = nullptr;
    std::vector<wl_global*> outputs;
    std::vector<wl_resource*> keyboards;
    bool everyFrame = false;
    int commits = 0;
    int damageRects = 0;
    long long damageArea = 0;
    bool opaque = false;
    std::vector<wl_resource*> frames;
    std::vector<wl_resource*> layers;
    std::string input;
};

Compositor state;

struct Surface {
    wl_resource* pending = nullptr;  // the buffer attached since the last commit
    wl_resource* shown = nullptr;
    wl_resource* layer = nullptr;
    bool configured = false;
    int damageRects = 0;  // since the last commit
    long long damageArea = 0;
    bool opaque = false;
};

struct Region {
    bool covers = false;  // the whole of an output
};

void Destroy(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}

template <class... Args>
void Ignore(wl_client*, wl_resource*, Args...) {}

void Attach(wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t) {
    static_cast<Surface*>(wl_resource_get_user_data(resource))->pending = buffer;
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

void DamageBuffer(wl_client*, wl_resource* resource, int32_t, int32_t, int32_t width,
                  int32_t height) {
    auto& surface = *static_cast<Surface*>(wl_resource_get_user_data(resource));
    ++surface.damageRects;
    surface.damageArea += static_cast<long long>(width) * height;
}

void SetOpaqueRegion(wl_client*, wl_resource* resource, wl_resource* region) {
    static_cast<Surface*>(wl_resource_get_user_data(resource))->opaque =
        region != nullptr && static_cast<Region*>(wl_resource_get_user_data(region))->covers;
}

void Commit(wl_client*, wl_resource* resource) {
    auto& surface = *static_cast<Surface*>(wl_resource_get_user_data(resource));
    if (surface.layer != nullptr && !surface.configured) {
        surface.configured = true;
        zwlr_layer_surface_v1_send_configure(surface.layer, 1, kWidth, kHeight);
    }
    if (surface.pending != nullptr) {
        ++state.commits;
        // The compositor holds on to the newest buffer only.
        if (surface.shown != nullptr && surface.shown != surface.pending) {
            wl_buffer_send_release(surface.shown);
        }
        surface.shown = surface.pending;
        surface.pending = nullptr;
        state.damageRects = surface.damageRects;
        state.damageArea = surface.damageArea;
        state.opaque = surface.opaque;
    }
    surface.damageRects = 0;
    surface.damageArea = 0;
}

const struct wl_surface_interface kSurface = {Destroy,
                                              Attach,
                                              Ignore<int32_t, int32_t, int32_t, int32_t>,
                                              Frame,
                                              SetOpaqueRegion,
                                              Ignore<wl_resource*>,
                                              Commit,
                                              Ignore<int32_t>,
                                              Ignore<int32_t>,
                                              DamageBuffer,
                                              Ignore<int32_t, int32_t>};

void CreateSurface(wl_client* client, wl_resource* resource, uint32_t id) {
    wl_resource* surface =
        wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(surface, &kSurface, new Surface, [](wl_resource* gone) {
        delete static_cast<Surface*>(wl_resource_get_user_data(gone));
    });
}

void AddToRegion(wl_client*, wl_resource* resource, int32_t x, int32_t y, int32_t width,
                 int32_t height) {
    auto& region = *static_cast<Region*>(wl_resource_get_user_data(resource));
    region.covers = region.covers ||
                    (x <= 0 && y <= 0 && x + 0LL + width >= kWidth && y + 0LL + height >= kHeight);
}

const struct wl_region_interface kRegion = {Destroy, AddToRegion,
                                            Ignore<int32_t, int32_t, int32_t, int32_t>};

void CreateRegion(wl_client* client, wl_resource*, uint32_t id) {
    wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
    wl_resource_set_implementation(region, &kRegion, new Region, [](wl_resource* gone) {
        delete static_cast<Region*>(wl_resource_get_user_data(gone));
    });
}

const struct wl_compositor_interface kCompositor = {CreateSurface, CreateRegion};

void BindCompositor(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* resource =
        wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kCompositor, nullptr, nullptr);
}

const struct wl_output_interface kOutput = {Destroy};

void BindOutput(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* resource =
        wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kOutput, nullptr, nullptr);
    wl_output_send_geometry(resource, 0, 0, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "fake",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, kWidth, kHeight, 60000);
    if (version >= 2) {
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
                     wl_resource*, uint32_t, const char*) {
    wl_resource* layer = wl_resource_create(client, &zwlr_layer_surface_v1_interface,
                                            wl_resource_get_version(resource), id);
    wl_resource_set_implementation(layer, &kLayerSurface, nullptr,
                                   [](wl_resource* gone) { std::erase(state.layers, gone); });
    static_cast<Surface*>(wl_resource_get_user_data(surface))->layer = layer;
    state.layers.push_back(layer);
}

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
    wl_resource_set_implementation(seat, &kSeat, nullptr, nullptr);
    wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_KEYBOARD);
}

const struct zwlr_layer_shell_v1_interface kLayerShell = {GetLayerSurface, Destroy};

void BindLayerShell(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* resource =
        wl_resource_create(client, &zwlr_layer_shell_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kLayerShell, nullptr, nullptr);
}

void Answer(const std::string& command) {
    if (command == "commits") {
        std::printf("commits %d\n", state.commits);
    } else if (command == "damage") {
        std::printf("damage %d %lld\n", state.damageRects, state.damageArea);
    } else if (command == "opaque") {
        std::printf("opaque %d\n", state.opaque ? 1 : 0);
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
    } else if (command == "close") {
        for (wl_resource* layer : state.layers) {
            zwlr_layer_surface_v1_send_closed(layer);
        }
        std::printf("close\n");
    } else {
        std::printf("unknown %s\n", command.c_str());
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
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s SOCKET [OUTPUTS]\n", argv[0]);
        return 2;
    }
    // 0 outputs stands for one output and no layer shell, as GNOME's and weston's compositors.
    const int asked = argc == 3 ? std::atoi(argv[2]) : 1;
    const int outputs = asked == 0 ? 1 : asked;
    state.display = wl_display_create();
    if (wl_display_add_socket(state.display, argv[1]) != 0) {
        std::fprintf(stderr, "fake_compositor: cannot listen on %s\n", argv[1]);
        return 1;
    }
    wl_display_init_shm(state.display);
    wl_global_create(state.display, &wl_compositor_interface, 4, nullptr, BindCompositor);
    for (int i = 0; i < outputs; ++i) {
        state.outputs.push_back(
            wl_global_create(state.display, &wl_output_interface, 2, nullptr, BindOutput));
    }
    wl_global_create(state.display, &wl_seat_interface, 5, nullptr, BindSeat);
    if (asked != 0) {
        wl_global_create(state.display, &zwlr_layer_shell_v1_interface, 4, nullptr, BindLayerShell);
    }
    wl_event_loop_add_fd(wl_display_get_event_loop(state.display), STDIN_FILENO, WL_EVENT_READABLE,
                         ReadCommands, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    wl_display_run(state.display);
    wl_display_destroy(state.display);
    return 0;
}
