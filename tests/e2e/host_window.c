/* A stand-in for a screen-saver daemon: makes a window, prints its id, and then carries out
 * the commands it reads, one a line: "resize W H", "destroy", "grab" (try to grab the keyboard
 * and say how that went), "alpha" (how many of the window's pixels are not opaque, the
 * brightest of its pure greens, and how many are neither black nor green), "unmap-parent" and
 * "map-parent", "exit". Like the daemon it selects key and button events on its window, which no
 * other client may then select. Given "argb" after its place, the window is 32 bits deep, with
 * alpha, as under a compositor; without such a visual it says "no argb" and ends. Given "child",
 * the window fills a parent window of its own, as a settings dialog's preview pane does, and
 * the parent is what the two commands unmap and map. Given "input-only", the window takes input
 * and has no pixels (an InputOnly window), which nothing can be drawn into. */
#include <stdio.h>
#include <string.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

static void ReportAlpha(Display* display, Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                              (unsigned)attributes.height, AllPlanes, ZPixmap);
    long transparent = 0;
    long coloured = 0;
    unsigned long green = 0;
    for (int y = 0; image != NULL && y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            transparent += (pixel >> 24) != 0xFF;
            if ((pixel & 0xFF00FF) != 0) {
                ++coloured;
            } else if (((pixel >> 8) & 0xFF) > green) {
                green = (pixel >> 8) & 0xFF;
            }
        }
    }
    if (image != NULL) {
        XDestroyImage(image);
    }
    printf("alpha %ld %lu %ld\n", transparent, green, coloured);
}

int main(int argc, char** argv) {
    unsigned width = 725;
    unsigned height = 407;
    int left = 100;
    int top = 50;
    if (argc >= 3) {
        sscanf(argv[1], "%u", &width);
        sscanf(argv[2], "%u", &height);
    }
    if (argc >= 5) {
        sscanf(argv[3], "%d", &left);
        sscanf(argv[4], "%d", &top);
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "host_window: no display\n");
        return 1;
    }
    XSetWindowAttributes attributes;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    attributes.override_redirect = True;
    attributes.event_mask = KeyPressMask | ButtonPressMask;
    unsigned long fields = CWBackPixel | CWOverrideRedirect | CWEventMask;
    int depth = CopyFromParent;
    Visual* visual = CopyFromParent;
    if (argc == 6 && strcmp(argv[5], "argb") == 0) {
        XVisualInfo info;
        if (!XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info)) {
            printf("no argb\n");
            return 3;
        }
        depth = 32;
        visual = info.visual;
        attributes.colormap =
            XCreateColormap(display, DefaultRootWindow(display), visual, AllocNone);
        attributes.background_pixel = 0xFFFFFFFF;
        attributes.border_pixel = 0;
        fields |= CWColormap | CWBorderPixel;
    }
    Window parent = DefaultRootWindow(display);
    if (argc == 6 && strcmp(argv[5], "child") == 0) {
        parent =
            XCreateWindow(display, parent, left, top, width, height, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
        XMapRaised(display, parent);
        left = 0;
        top = 0;
    }
    int windowClass = InputOutput;
    if (argc == 6 && strcmp(argv[5], "input-only") == 0) {
        /* Such a window may have no background, border or colormap. */
        windowClass = InputOnly;
        depth = 0;
        fields &= ~(unsigned long)CWBackPixel;
    }
    Window window = XCreateWindow(display, parent, left, top, width, height, 0, depth, windowClass,
                                  visual, fields, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    printf("0x%lx\n", (unsigned long)window);
    fflush(stdout);

    char line[128];
    while (fgets(line, sizeof line, stdin) != NULL) {
        if (sscanf(line, "resize %u %u", &width, &height) == 2) {
            XResizeWindow(display, window, width, height);
        } else if (strncmp(line, "destroy", 7) == 0) {
            XDestroyWindow(display, window);
        } else if (strncmp(line, "grab", 4) == 0) {
            /* Whether another client holds the keyboard: AlreadyGrabbed (1) if so. */
            const int result =
                XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
            if (result == GrabSuccess) {
                XUngrabKeyboard(display, CurrentTime);
                XSync(display, False);
            }
            printf("grab %d\n", result);
            fflush(stdout);
            continue;
        } else if (strncmp(line, "alpha", 5) == 0) {
            ReportAlpha(display, window);
            fflush(stdout);
            continue;
        } else if (strncmp(line, "unmap-parent", 12) == 0) {
            XUnmapWindow(display, parent);
        } else if (strncmp(line, "map-parent", 10) == 0) {
            XMapRaised(display, parent);
        } else if (strncmp(line, "exit", 4) == 0) {
            break;
        }
        XSync(display, False);
        printf("done\n");
        fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
