/* Prints the keyboard focus as XGetInputFocus gives it, "FOCUS REVERT": a window id, PointerRoot
 * or None, then what the focus reverts to when that window goes. Given pointer-root, none or a
 * window id, it first sets the focus so. (xdotool tells neither PointerRoot nor None apart from a
 * window, and says nothing of the revert.) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <X11/Xlib.h>

static const char* RevertName(int revert) {
    switch (revert) {
        case RevertToNone:
            return "None";
        case RevertToPointerRoot:
            return "PointerRoot";
        case RevertToParent:
            return "Parent";
        default:
            return "?";
    }
}

int main(int argc, char** argv) {
    if (argc > 2) {
        fprintf(stderr, "usage: %s [pointer-root|none|WINDOW]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "input_focus: no display\n");
        return 1;
    }
    if (argc == 2) {
        if (strcmp(argv[1], "pointer-root") == 0) {
            XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        } else if (strcmp(argv[1], "none") == 0) {
            XSetInputFocus(display, None, RevertToNone, CurrentTime);
        } else {
            XSetInputFocus(display, (Window)strtoul(argv[1], NULL, 0), RevertToParent, CurrentTime);
        }
    }
    Window focus = None;
    int revert = RevertToNone;
    XGetInputFocus(display, &focus, &revert);
    if (focus == PointerRoot) {
        printf("PointerRoot %s\n", RevertName(revert));
    } else if (focus == None) {
        printf("None %s\n", RevertName(revert));
    } else {
        printf("0x%lx %s\n", (unsigned long)focus, RevertName(revert));
    }
    XCloseDisplay(display);
    return 0;
}
