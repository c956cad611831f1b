/* A window of the desktop that the rain has to cover and whose keys it has to keep: an ordinary
 * top-level window, painted one colour that the rain never shows, that the window manager
 * manages like any other. Usage: desktop_window COLOUR WIDTH HEIGHT LEFT TOP [full-screen|dock].
 * "full-screen" asks for the full-screen state before the window is mapped, as a video player
 * does; "dock" makes it a panel along the top edge that keeps its height free of other windows.
 * It prints the window's id, "mapped" once the window is (a window manager may keep a window
 * unmapped that another one hides), and "key N" for every key press the window receives, each
 * line at once. A line "full-screen" on its standard input asks the window manager for the
 * full-screen state again, as a player's full-screen button does; it ends when its standard
 * input closes.
 * Usage: desktop_window COLOUR root paints the root window instead, and ends. */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

static void SetAtoms(Display* display, Window window, const char* property, const char* value) {
    Atom atom = XInternAtom(display, value, False);
    XChangeProperty(display, window, XInternAtom(display, property, False), XA_ATOM, 32,
                    PropModeReplace, (unsigned char*)&atom, 1);
}

static void SetCardinals(Display* display, Window window, const char* property, const long* values,
                         int count) {
    XChangeProperty(display, window, XInternAtom(display, property, False), XA_CARDINAL, 32,
                    PropModeReplace, (const unsigned char*)values, count);
}

/* As wallpaper setters do: a compositing window manager draws the root from the pixmap that
 * _XROOTPMAP_ID names, and shows black where the root has only a background colour. */
static void PaintRoot(Display* display, unsigned long pixel) {
    const Window root = DefaultRootWindow(display);
    const int screen = DefaultScreen(display);
    Pixmap tile = XCreatePixmap(display, root, 8, 8, (unsigned)DefaultDepth(display, screen));
    GC gc = XCreateGC(display, tile, 0, NULL);
    XSetForeground(display, gc, pixel);
    XFillRectangle(display, tile, gc, 0, 0, 8, 8);
    XFreeGC(display, gc);
    const char* names[] = {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"};
    for (int i = 0; i < 2; ++i) {
        XChangeProperty(display, root, XInternAtom(display, names[i], False), XA_PIXMAP, 32,
                        PropModeReplace, (unsigned char*)&tile, 1);
    }
    XSetWindowBackgroundPixmap(display, root, tile);
    XClearWindow(display, root);
    /* The pixmap outlives this client, as long as the server runs. */
    XSetCloseDownMode(display, RetainPermanent);
    XCloseDisplay(display);
}

static unsigned long Pixel(Display* display, const char* name) {
    XColor colour;
    XColor exact;
    if (!XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), name, &colour,
                          &exact)) {
        fprintf(stderr, "desktop_window: no colour %s\n", name);
        exit(1);
    }
    return colour.pixel;
}

static void AskFullScreen(Display* display, Window window) {
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; /* _NET_WM_STATE_ADD */
    event.xclient.data.l[1] = (long)XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    event.xclient.data.l[3] = 1; /* from an application */
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[2], "root") == 0) {
        Display* display = XOpenDisplay(NULL);
        if (display == NULL) {
            fprintf(stderr, "desktop_window: no display\n");
            return 1;
        }
        PaintRoot(display, Pixel(display, argv[1]));
        return 0;
    }
    unsigned width = 0;
    unsigned height = 0;
    int left = 0;
    int top = 0;
    if ((argc != 6 && argc != 7) || sscanf(argv[2], "%u", &width) != 1 ||
        sscanf(argv[3], "%u", &height) != 1 || sscanf(argv[4], "%d", &left) != 1 ||
        sscanf(argv[5], "%d", &top) != 1 || width == 0 || height == 0) {
        fprintf(stderr,
                "usage: %s COLOUR WIDTH HEIGHT LEFT TOP [full-screen|dock]\n"
                "       %s COLOUR root\n",
                argv[0], argv[0]);
        return 2;
    }
    const char* kind = argc == 7 ? argv[6] : "";
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "desktop_window: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes;
    attributes.background_pixel = Pixel(display, argv[1]);
    attributes.event_mask = KeyPressMask | StructureNotifyMask;
    Window window = XCreateWindow(display, RootWindow(display, screen), left, top, width, height, 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, "desktop window");
    XClassHint classes = {"desktop_window", "DesktopWindow"};
    XSetClassHint(display, window, &classes);
    /* Where the test puts it, so that window managers that place windows themselves keep it. */
    XSizeHints size = {0};
    size.flags = USPosition | USSize;
    size.x = left;
    size.y = top;
    size.width = (int)width;
    size.height = (int)height;
    XSetWMNormalHints(display, window, &size);
    XWMHints hints = {0};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(display, window, &hints);
    if (strcmp(kind, "full-screen") == 0) {
        SetAtoms(display, window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
    } else if (strcmp(kind, "dock") == 0) {
        SetAtoms(display, window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
        /* Left, right, top, bottom; then each edge's start and end along it. */
        const long strut[12] = {0, 0,    top + (long)height,     0, 0, 0, 0,
                                0, left, left + (long)width - 1, 0, 0};
        SetCardinals(display, window, "_NET_WM_STRUT_PARTIAL", strut, 12);
        SetCardinals(display, window, "_NET_WM_STRUT", strut, 4);
    } else if (kind[0] != '\0') {
        fprintf(stderr, "desktop_window: no kind %s\n", kind);
        return 2;
    }
    XMapWindow(display, window);
    XFlush(display);
    printf("0x%lx\n", (unsigned long)window);
    fflush(stdout);

    int mapped = 0;
    struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !mapped) {
                mapped = 1;
                printf("mapped\n");
            } else if (event.type == KeyPress) {
                printf("key %u\n", event.xkey.keycode);
            }
            fflush(stdout);
        }
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            char line[64] = {0};
            if (read(STDIN_FILENO, line, sizeof line - 1) <= 0) {
                break;
            }
            if (strstr(line, "full-screen") != NULL) {
                AskFullScreen(display, window);
            }
        }
        if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
