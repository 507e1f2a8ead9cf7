/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The floor of bench_keylatency: the least a program can do between a console report and the
 * X server. It sleeps in poll() on the node it is given (the benchmark's stand-in for the
 * console's hidraw node), reads the report and sends Ctrl+S as four XTest events: press
 * Control_L, press s, release s, release Control_L.
 *
 *     bench_barexkeys NODE each    a flush after every event (one write to the X server each)
 *     bench_barexkeys NODE once    one flush after all four
 *
 * It opens NODE as Keyweave opens the console's node (read and write, non-blocking), connects to
 * the display that DISPLAY names and runs until it is ended. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[2], "each") != 0 && strcmp(argv[2], "once") != 0)) {
        fprintf(stderr, "usage: %s NODE each|once\n", argv[0]);
        return 2;
    }
    const int fd = open(argv[1], O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const int flushEach = strcmp(argv[2], "each") == 0;

    Display* display = XOpenDisplay(NULL);
    int eventBase, errorBase, major, minor;
    if (fd < 0) {
        fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    if (!display || !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        fprintf(stderr, "%s: no X display with XTest\n", argv[0]);
        return 1;
    }
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode s = XKeysymToKeycode(display, XK_s);
    const KeyCode keys[4] = {control, s, s, control};
    const Bool press[4] = {True, True, False, False};

    for (;;) {
        struct pollfd node = {fd, POLLIN, 0};
        if (poll(&node, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        unsigned char report[64];
        const ssize_t got = read(fd, report, sizeof report);
        if (got <= 0) {
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            break;
        }
        for (int i = 0; i < 4; ++i) {
            XTestFakeKeyEvent(display, keys[i], press[i], CurrentTime);
            if (flushEach)
                XFlush(display);
        }
        if (!flushEach)
            XFlush(display);
    }
    XCloseDisplay(display);
    return 0;
}
