/* A stand-in for a screen-saver daemon: makes a window, prints its id, and then carries out
 * the commands it reads, one a line: "resize W H", "destroy", "grab" (try to grab the keyboard
 * and say how that went), "exit". Like the daemon it
 * selects key and button events on its window, which no other client may then select. */
#include <stdio.h>
#include <string.h>

#include <X11/Xlib.h>

int main(int argc, char** argv) {
    unsigned width = 725;
    unsigned height = 407;
    int left = 100;
    int top = 50;
    if (argc >= 3) {
        sscanf(argv[1], "%u", &width);
        sscanf(argv[2], "%u", &height);
    }
    if (argc == 5) {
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
    Window window = XCreateWindow(display, DefaultRootWindow(display), left, top, width, height, 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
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
            const int result = XGrabKeyboard(display, window, False, GrabModeAsync,
                                             GrabModeAsync, CurrentTime);
            if (result == GrabSuccess) {
                XUngrabKeyboard(display, CurrentTime);
                XSync(display, False);
            }
            printf("grab %d\n", result);
            fflush(stdout);
            continue;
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
