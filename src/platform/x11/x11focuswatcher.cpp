// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11focuswatcher.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QSocketNotifier>
#include <QVector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

// How long the focus must stay on no window before that is reported.
constexpr int kNoFocusSettleMs = 100;

// Xlib's error handler is one for the whole process, and the default one ends it. A window named
// in _NET_ACTIVE_WINDOW may be gone by the time it is read, which the server answers with an
// error, so every read of another client's window runs inside a trap that takes the errors of this
// connection and hands those of any other connection (the toolkit's, the keyboard backend's) to the
// handler that was there before. Only round-trip requests are made inside a trap, or asynchronous
// ones followed by one, so every error of the trap's requests has arrived before it ends.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display)
    {
        s_display = display;
        s_caught = false;
        s_previous = XSetErrorHandler(&ErrorTrap::handle);
    }
    ~ErrorTrap()
    {
        XSetErrorHandler(s_previous);
        s_display = nullptr;
        s_previous = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether a request made since the last call failed; clears the record.
    static bool takeError()
    {
        const bool caught = s_caught;
        s_caught = false;
        return caught;
    }

private:
    static int handle(Display* display, XErrorEvent* error)
    {
        if (display == s_display) {
            s_caught = true;
            return 0;
        }
        return s_previous ? s_previous(display, error) : 0;
    }

    static Display* s_display;
    static bool s_caught;
    static XErrorHandler s_previous;
};

Display* ErrorTrap::s_display = nullptr;
bool ErrorTrap::s_caught = false;
XErrorHandler ErrorTrap::s_previous = nullptr;

// A window's host name and ours name the same machine: equal, or equal up to the first dot (one
// side may carry the domain).
bool sameHost(const QByteArray& a, const QByteArray& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    const int dotA = a.indexOf('.');
    const int dotB = b.indexOf('.');
    return a.left(dotA < 0 ? a.size() : dotA) == b.left(dotB < 0 ? b.size() : dotB);
}

QByteArray localHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return QByteArray();
    return QByteArray(name);
}

// The executable's file name of a process of this machine, and its command name where that
// differs (a program run by an interpreter or by Wine names itself there). Both come from /proc
// and are data only: the link is read, never followed, and nothing else is opened.
QStringList executableNames(unsigned long pid)
{
    QStringList names;
    if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX))
        return names;
    const QByteArray folder = "/proc/" + QByteArray::number(static_cast<qulonglong>(pid));

    char target[PATH_MAX];
    const ssize_t length = ::readlink((folder + "/exe").constData(), target, sizeof target - 1);
    if (length > 0) {
        QString path = QFile::decodeName(QByteArray(target, static_cast<int>(length)));
        const QString deleted = QStringLiteral(" (deleted)");
        if (path.endsWith(deleted))
            path.chop(deleted.size());
        const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (!fileName.isEmpty())
            names << fileName;
    }

    // The command name is the executable's, cut to 15 characters, unless the process renamed
    // itself; only a new name says more.
    QFile comm(QFile::decodeName(folder + "/comm"));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString command = QString::fromUtf8(comm.read(64)).trimmed();
        if (!command.isEmpty() && (names.isEmpty() || !names.first().startsWith(command)))
            names << command;
    }
    return names;
}

// Adds `id` unless it is empty or there already; and, for a Windows program (Wine names its
// windows and processes "player.exe"), also its name without ".exe", as rules written on Windows
// give it.
void addId(QStringList& ids, const QString& id)
{
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return;
    if (!ids.contains(trimmed, Qt::CaseInsensitive))
        ids << trimmed;
    const QString exe = QStringLiteral(".exe");
    if (trimmed.size() > exe.size() && trimmed.endsWith(exe, Qt::CaseInsensitive))
        addId(ids, trimmed.chopped(exe.size()));
}

} // namespace

struct X11FocusWatcher::Private
{
    Display* display = nullptr;
    Window root = None;
    Atom activeWindow = None;
    Atom supported = None;
    Atom supportingCheck = None;
    Atom wmPid = None;
    QByteArray hostName;

    // The window manager's check window, whose end tells that the window manager has ended.
    Window checkWindow = None;
    bool windowManagerChanged = true;
    bool ewmh = false;
    // The first reading is announced by whoever chose this watcher; later changes by the watcher.
    bool announceChanges = false;
    // The last property read failed: its window does not exist (any more).
    bool lastWindowGone = false;
    QString unavailableReason;

    // A property of `window` as raw items, or false when the window is gone or lacks it.
    bool property(Window window, Atom name, Atom type, int format, QByteArray* bytes, QVector<unsigned long>* items)
    {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display, window, name, 0, 1024, False, type, &actualType, &actualFormat,
                                              &count, &after, &data);
        const bool failed = ErrorTrap::takeError();
        lastWindowGone = failed;
        const bool found = !failed && status == Success && data && actualType == type && actualFormat == format;
        if (found && bytes)
            *bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(count));
        if (found && items) {
            // Xlib hands 32-bit items out as longs.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items->clear();
            for (unsigned long i = 0; i < count; ++i)
                items->append(values[i]);
        }
        if (data)
            XFree(data);
        return found;
    }

    Window windowProperty(Window window, Atom name)
    {
        QVector<unsigned long> items;
        if (!property(window, name, XA_WINDOW, 32, nullptr, &items) || items.isEmpty())
            return None;
        return static_cast<Window>(items.first());
    }

    // Whether an EWMH window manager runs that announces the active window; `reason` says why not.
    bool readWindowManager(QString* reason)
    {
        QVector<unsigned long> atoms;
        if (!property(root, supported, XA_ATOM, 32, nullptr, &atoms) ||
            !atoms.contains(static_cast<unsigned long>(activeWindow))) {
            *reason = QStringLiteral("the window manager does not announce the active window (no "
                                     "_NET_ACTIVE_WINDOW in _NET_SUPPORTED; is an EWMH window manager running?)");
            return false;
        }
        // A window manager that has ended leaves its root properties behind; its check window
        // goes with it. One without a check window is taken at its word.
        const Window check = windowProperty(root, supportingCheck);
        if (check == None)
            return true;
        if (check != checkWindow) {
            // Its end, and its own property (which a starting window manager may set after the
            // root's), are announced on the check window itself.
            XSelectInput(display, check, StructureNotifyMask | PropertyChangeMask);
            checkWindow = check;
        }
        if (windowProperty(check, supportingCheck) != check) {
            *reason = lastWindowGone ? QStringLiteral("the window manager that announced _NET_ACTIVE_WINDOW has ended")
                                     : QStringLiteral("the window manager does not confirm _NET_SUPPORTING_WM_CHECK");
            return false;
        }
        return true;
    }

    FocusedApplication readActiveApplication()
    {
        FocusedApplication app;
        const Window active = windowProperty(root, activeWindow);
        if (active == None)
            return app;

        QByteArray classHint;
        QStringList ids;
        QString name;
        if (property(active, XA_WM_CLASS, XA_STRING, 8, &classHint, nullptr)) {
            // Instance and class, each ended by a NUL; Latin-1 by the convention for STRING.
            const QList<QByteArray> parts = classHint.split('\0');
            const QString instance = QString::fromLatin1(parts.value(0));
            const QString className = QString::fromLatin1(parts.value(1));
            addId(ids, instance);
            addId(ids, className);
            name = !className.trimmed().isEmpty() ? className.trimmed() : instance.trimmed();
        }

        QVector<unsigned long> pid;
        QByteArray machine;
        // A process number means something only on the machine the window's client runs on.
        if (property(active, wmPid, XA_CARDINAL, 32, nullptr, &pid) && !pid.isEmpty() &&
            property(active, XA_WM_CLIENT_MACHINE, XA_STRING, 8, &machine, nullptr) && sameHost(machine, hostName)) {
            const QStringList executables = executableNames(pid.first());
            for (const QString& executable : executables)
                addId(ids, executable);
            if (name.isEmpty() && !executables.isEmpty())
                name = executables.first();
        }

        // A window that names no application (or has gone meanwhile) is not one a rule can match.
        if (ids.isEmpty())
            return app;
        app.known = true;
        app.name = name;
        app.ids = ids;
        return app;
    }
};

std::unique_ptr<X11FocusWatcher> X11FocusWatcher::open(const char* displayName, std::string* problem)
{
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name) {
        if (problem)
            *problem = "no X display is set (DISPLAY)";
        return nullptr;
    }
    Display* display = XOpenDisplay(name);
    if (!display) {
        if (problem)
            *problem = std::string("the X display \"") + name + "\" cannot be reached";
        return nullptr;
    }

    auto d = std::make_unique<Private>();
    d->display = display;
    d->root = DefaultRootWindow(display);
    char names[][28] = {"_NET_ACTIVE_WINDOW", "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_PID"};
    char* namePointers[] = {names[0], names[1], names[2], names[3]};
    Atom atoms[4] = {};
    XInternAtoms(display, namePointers, 4, False, atoms);
    d->activeWindow = atoms[0];
    d->supported = atoms[1];
    d->supportingCheck = atoms[2];
    d->wmPid = atoms[3];
    d->hostName = localHostName();
    XSelectInput(display, d->root, PropertyChangeMask);
    return std::unique_ptr<X11FocusWatcher>(new X11FocusWatcher(std::move(d)));
}

X11FocusWatcher::X11FocusWatcher(std::unique_ptr<Private> state)
    : d(std::move(state))
    , m_focus(kNoFocusSettleMs)
{
    connect(&m_focus, &SettledFocus::changed, this, &FocusWatcher::focusChanged);
    m_notifier = new QSocketNotifier(ConnectionNumber(d->display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11FocusWatcher::readEvents);
    refresh();
    d->announceChanges = true;
    // The reads above may have queued events that the descriptor no longer announces.
    readEvents();
}

X11FocusWatcher::~X11FocusWatcher()
{
    // The notifier goes before the connection that owns its descriptor.
    delete m_notifier;
    XCloseDisplay(d->display);
}

FocusedApplication X11FocusWatcher::current() const
{
    return m_focus.application();
}

QString X11FocusWatcher::description() const
{
    return d->ewmh ? QStringLiteral("_NET_ACTIVE_WINDOW") : d->unavailableReason;
}

bool X11FocusWatcher::available() const
{
    return d->ewmh;
}

void X11FocusWatcher::readEvents()
{
    // Everything that has come is read at once; a burst of changes costs one reading of the
    // window. Reading the window may queue further events inside Xlib, which the descriptor will
    // not announce again, so the queue is looked at until it stays empty.
    for (;;) {
        bool changed = false;
        while (XPending(d->display) > 0) {
            XEvent event;
            XNextEvent(d->display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == d->root) {
                const Atom atom = event.xproperty.atom;
                if (atom == d->activeWindow) {
                    changed = true;
                } else if (atom == d->supported || atom == d->supportingCheck) {
                    d->windowManagerChanged = true;
                    changed = true;
                }
            } else if (event.type == PropertyNotify && event.xproperty.window == d->checkWindow &&
                       event.xproperty.atom == d->supportingCheck) {
                d->windowManagerChanged = true;
                changed = true;
            } else if (event.type == DestroyNotify && event.xdestroywindow.window == d->checkWindow) {
                d->checkWindow = None;
                d->windowManagerChanged = true;
                changed = true;
            }
        }
        if (!changed)
            return;
        refresh();
    }
}

void X11FocusWatcher::refresh()
{
    FocusedApplication application;
    {
        ErrorTrap trap(d->display);
        if (d->windowManagerChanged) {
            d->windowManagerChanged = false;
            QString reason;
            const bool ewmh = d->readWindowManager(&reason);
            if (ewmh != d->ewmh || reason != d->unavailableReason) {
                d->ewmh = ewmh;
                d->unavailableReason = reason;
                if (d->announceChanges && ewmh)
                    qDebug("Focused application from _NET_ACTIVE_WINDOW");
                else if (d->announceChanges)
                    qDebug("Focused application unknown: %s", qUtf8Printable(reason));
            }
        }
        if (d->ewmh)
            application = d->readActiveApplication();
    }
    publish(application);
}

void X11FocusWatcher::publish(const FocusedApplication& application)
{
    // A window manager that ends is reported at once.
    m_focus.read(application, d->ewmh);
}
