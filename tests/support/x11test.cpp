// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11test.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace X11Test {

Atom atom(Display* display, const char* name)
{
    // Passing False for only_if_exists makes the server create the atom if it is missing, so a
    // name is always given an atom.
    return XInternAtom(display, name, False);
}

bool hasProperty(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads at most one 32-bit item, since only whether the property exists matters here.
    XGetWindowProperty(display, window, atom(display, name), 0, 1, False, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    // A missing property leaves count at 0, so both data and count are tested.
    const bool found = data && count > 0;
    if (data)
        XFree(data);
    return found;
}

Window createClassWindow(Display* display, const char* instance, const char* className, int x, int y,
                         unsigned int width, unsigned int height)
{
    // No border, with a white background taken from screen 0.
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, WhitePixel(display, 0));
    XClassHint hint;
    hint.res_name = const_cast<char*>(instance);
    hint.res_class = const_cast<char*>(className);
    XSetClassHint(display, window, &hint);
    return window;
}

bool windowManagerRuns(Display* display)
{
    // An EWMH window manager sets this property on the root window once it has started.
    return hasProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
}

void requestActivation(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager, on the user's behalf
    event.xclient.data.l[1] = CurrentTime;
    // EWMH client messages go to the root window with these masks, so the window manager, which
    // selects substructure redirection there, receives them.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Flushes so that the request leaves the output buffer before the test waits for the focus to
    // change.
    XFlush(display);
}

bool startDesktopProgram(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the started program find its themes in the standard system data directories.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Waits up to five seconds. It returns false if the program cannot be started in that time.
    return process.waitForStarted(5000);
}

bool startWindowManager(QProcess& process)
{
    return startDesktopProgram(process, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
}

} // namespace X11Test
