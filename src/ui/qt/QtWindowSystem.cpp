#include "ui/qt/QtWindowSystem.h"

#include "base/Exception.h"
#include "ui/Application.h"
#include "base/Resources.h"
#include "ui/WindowFit.h"
#include "ui/qt/QtConvert.h"
#include "ui/qt/QtIcon.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QWidget>

// The screens' own scale factors (QT_SCREEN_SCALE_FACTORS) and their size in device pixels.
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

std::string ProgramTitle()
{
    return Application ? Application->Title().ToUtf8() : std::string("NejiKikaku");
}

// The names (lower case) of the window-system plugins installed where Qt looks for them. Only
// their metadata is read; no plugin is loaded. Asked only where the answer decides something.
const QStringList& InstalledPlugins()
{
    static const QStringList names = [] {
        QStringList folders;
        if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
            folders << own;
        for (const QString& path : QCoreApplication::libraryPaths()) folders << path + QStringLiteral("/platforms");
        QStringList found;
        for (const QString& folder : folders) {
            const QDir dir(folder);
            for (const QString& file : dir.entryList(QDir::Files)) {
                const QPluginLoader loader(dir.filePath(file));
                const QJsonArray keys = loader.metaData().value(QStringLiteral("MetaData")).toObject()
                                            .value(QStringLiteral("Keys")).toArray();
                for (const auto& key : keys)
                    if (!found.contains(key.toString().toLower())) found << key.toString().toLower();
            }
        }
        found.sort();
        return found;
    }();
    return names;
}

bool XDisplayAnswers()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// Whether a Wayland compositor accepts connections on socketPath.
bool WaylandSocketAnswers(const QByteArray& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.isEmpty() || static_cast<size_t>(socketPath.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// Why the plugin name cannot start here; nothing when it may.
std::optional<QString> WhyNot(const QString& name)
{
    if (name == QLatin1String("xcb")) {
        const QString display = qEnvironmentVariable("DISPLAY");
        if (display.isEmpty()) return QStringLiteral("X11: DISPLAY is not set");
        if (!XDisplayAnswers()) return QStringLiteral("X11: the display \"%1\" cannot be opened").arg(display);
        // The plugins are not looked through here: that costs several milliseconds of every
        // start, and Qt's X11 plugin comes with Qt's GUI library itself. Should it be missing
        // all the same, StartQtApplication reports it.
        return std::nullopt;
    } else if (name.startsWith(QLatin1String("wayland"))) {
        // Without WAYLAND_DISPLAY a Wayland client looks for "wayland-0".
        QByteArray display = qgetenv("WAYLAND_DISPLAY");
        if (display.isEmpty()) display = "wayland-0";
        QByteArray socketPath = display;
        if (!display.startsWith('/')) {
            const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
            if (runtimeDir.isEmpty()) return QStringLiteral("Wayland: XDG_RUNTIME_DIR is not set");
            socketPath = runtimeDir + '/' + display;
        }
        if (!WaylandSocketAnswers(socketPath))
            return QStringLiteral("Wayland: the display \"%1\" cannot be opened").arg(QString::fromLocal8Bit(display));
        if (!InstalledPlugins().contains(name))
            return QStringLiteral("Wayland: this installation of Qt cannot use it (the package qt6-wayland brings that)");
        return std::nullopt;
    }
    if (!InstalledPlugins().contains(name))
        return QStringLiteral("\"%1\": no such window system is installed (installed: %2)")
            .arg(name, InstalledPlugins().join(QStringLiteral(", ")));
    return std::nullopt;
}

// Whether the user's bus socket $XDG_RUNTIME_DIR/bus is there, which libdbus connects to when
// DBUS_SESSION_BUS_ADDRESS is unset: a socket the user owns, as libdbus checks it.
bool RuntimeBusPresent()
{
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    if (dir.isEmpty()) return false;
    const QByteArray path = dir + "/bus";
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::getuid();
}

// The machine's D-Bus id as libdbus reads it; empty when there is none.
QByteArray MachineId()
{
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray id = file.readLine(64).trimmed();
        if (!id.isEmpty()) return id;
    }
    return {};
}

// Whether the X display has a bus that dbus-launch started for this user and machine: its
// window owns the selection _DBUS_SESSION_BUS_SELECTION_<user>_<machine id>.
bool AutolaunchedBusOnDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    const QByteArray machine = MachineId();
    const passwd* user = ::getpwuid(::getuid());
    if (machine.isEmpty() || !user || !user->pw_name) return false;
    const QByteArray name = QByteArrayLiteral("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + '_' + machine;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool owned = false;
    if (xcb_connection_has_error(connection) == 0) {
        // Only an existing atom: a name nobody has made an atom of has no owner either.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, std::uint16_t(name.size()), name.constData()), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

// How a D-Bus server at a Unix socket meets a client within a time limit.
enum class TBusAnswer {
    Answered,     // it replied to the first line of the client's authentication
    Silent,       // it took the connection (or kept it waiting) and said nothing
    Unreachable,  // no server there: libdbus fails at once by itself
};

TBusAnswer AskBus(const sockaddr_un& address, socklen_t length, std::chrono::milliseconds limit)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return TBusAnswer::Unreachable;
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } close{fd};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto waitFor = [&](short events) {
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
            if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
            if (n == 0 || errno != EINTR) return false;
        }
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // A server whose queue of connections is full does not take another one: a blocking
        // client would wait there.
        if (errno == EAGAIN) return TBusAnswer::Silent;
        if (errno != EINPROGRESS) return TBusAnswer::Unreachable;
        if (!waitFor(POLLOUT)) return TBusAnswer::Silent;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return TBusAnswer::Unreachable;
    }
    // The credentials byte and the first line of the EXTERNAL mechanism, the user's id in hex
    // digits of its decimal form, as libdbus sends them; any reply (OK or REJECTED) is an answer.
    QByteArray hello("\0AUTH EXTERNAL ", 15);
    hello += QByteArray::number(static_cast<qulonglong>(::getuid())).toHex() + "\r\n";
    if (::send(fd, hello.constData(), static_cast<size_t>(hello.size()), MSG_NOSIGNAL) != hello.size())
        return errno == EAGAIN ? TBusAnswer::Silent : TBusAnswer::Unreachable;
    if (!waitFor(POLLIN)) return TBusAnswer::Silent;
    char reply[64];
    return ::recv(fd, reply, sizeof reply, 0) > 0 ? TBusAnswer::Answered : TBusAnswer::Unreachable;
}

// The Unix socket a D-Bus address of the unix transport names (path=, abstract=, runtime=yes),
// with its length; nothing for another transport or what is not an address.
std::optional<std::pair<sockaddr_un, socklen_t>> UnixSocketOf(const QByteArray& address)
{
    const qsizetype colon = address.indexOf(':');
    if (colon < 0 || address.left(colon) != "unix") return std::nullopt;
    sockaddr_un socket{};
    socket.sun_family = AF_UNIX;
    const auto named = [&](const QByteArray& name, bool abstract) -> std::optional<std::pair<sockaddr_un, socklen_t>> {
        const size_t at = abstract ? 1 : 0;
        if (name.isEmpty() || at + static_cast<size_t>(name.size()) >= sizeof socket.sun_path) return std::nullopt;
        std::memcpy(socket.sun_path + at, name.constData(), static_cast<size_t>(name.size()));
        // An abstract name is exactly as long as it is; a path ends at its terminating zero.
        const size_t length = offsetof(sockaddr_un, sun_path) + at + static_cast<size_t>(name.size()) + (abstract ? 0 : 1);
        return std::pair{socket, static_cast<socklen_t>(length)};
    };
    for (const QByteArray& pair : address.mid(colon + 1).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0) continue;
        const QByteArray key = pair.left(equals), value = QByteArray::fromPercentEncoding(pair.mid(equals + 1));
        if (key == "path") return named(value, false);
        if (key == "abstract") return named(value, true);
        if (key == "runtime" && value == "yes" && !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            return named(qgetenv("XDG_RUNTIME_DIR") + "/bus", false);
    }
    return std::nullopt;
}

// Whether libdbus would wait without end on the first of addresses (';'-separated, tried in
// turn as libdbus does) that it can reach: a Unix socket that takes the connection and does
// not answer within limit. Addresses of other transports are left to libdbus.
bool SessionBusHangs(const QByteArray& addresses, std::chrono::milliseconds limit)
{
    for (const QByteArray& address : addresses.split(';')) {
        if (address.trimmed().isEmpty()) continue;
        const auto socket = UnixSocketOf(address.trimmed());
        if (!socket) return false;
        switch (AskBus(socket->first, socket->second, limit)) {
        case TBusAnswer::Answered: return false;
        case TBusAnswer::Silent: return true;
        case TBusAnswer::Unreachable: break;
        }
    }
    return false;
}

// An atom of the X server; XCB_ATOM_NONE when it cannot be had (or, with existingOnly, when
// nobody has made it yet).
xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name, bool existingOnly = false)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, existingOnly ? 1 : 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The 32-bit values of a window's property of type, up to 1024 of them.
std::vector<std::uint32_t> PropertyValues(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type)
{
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// What an X11 window manager's frame adds around a new top-level window, in device pixels
// (left, top, right, bottom), as it says before the window is mapped: asked for a window of
// the program's own (_NET_REQUEST_FRAME_EXTENTS), it sets _NET_FRAME_EXTENTS. Nothing on
// other window systems, where no window manager offers that, or where it does not answer
// within a fifth of a second.
std::optional<QMargins> X11FrameExtents()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::nullopt;
    char* host = nullptr;
    int displayNumber = 0, screenNumber = 0;
    if (!xcb_parse_display(nullptr, &host, &displayNumber, &screenNumber)) screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i) xcb_screen_next(&screens);
    if (!screens.data) return std::nullopt;
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t request = AtomOf(connection, "_NET_REQUEST_FRAME_EXTENTS", true);
    if (request == XCB_ATOM_NONE) return std::nullopt;
    const std::vector<std::uint32_t> supported =
        PropertyValues(connection, root, AtomOf(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (std::find(supported.begin(), supported.end(), request) == supported.end()) return std::nullopt;
    const xcb_atom_t extents = AtomOf(connection, "_NET_FRAME_EXTENTS");
    const xcb_atom_t type = AtomOf(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normal = AtomOf(connection, "_NET_WM_WINDOW_TYPE_NORMAL");

    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &normal);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    std::optional<QMargins> found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!found && std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::uint32_t> values = PropertyValues(connection, window, extents, XCB_ATOM_CARDINAL);
        if (values.size() >= 4) {
            const auto side = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 4096)); };
            found = QMargins(side(values[0]), side(values[2]), side(values[1]), side(values[3]));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    return found;
}

// Gives screen the largest scale at which the window fits its available geometry, where its
// own scale is larger than that.
void FitScreen(QScreen& screen, QSize layout, QMargins frame)
{
    const qreal ratio = screen.devicePixelRatio();
    const QPlatformScreen* native = screen.handle();
    if (!native || !(ratio > 1)) return;
    const QRect area = native->availableGeometry();
    const double scale = FittingScale(ratio, {area.width(), area.height()}, {layout.width(), layout.height()},
                                      {frame.left() + frame.right(), frame.top() + frame.bottom()});
    if (scale == ratio) return;
    // A screen's own factor takes the place of the one from its DPI, and Qt's global one
    // (QT_SCALE_FACTOR) still multiplies it: that is found by setting a factor of 2.
    QHighDpiScaling::setScreenFactor(&screen, 2.0);
    const qreal global = screen.devicePixelRatio() / 2.0;
    QHighDpiScaling::setScreenFactor(&screen, global > 0 ? scale / global : scale);
}

QtMessageHandler gPreviousHandler = nullptr;

// Active only while the QApplication is being created: Qt reports a plugin that would not
// start as a fatal message and then aborts the process.
void StartFailureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (gPreviousHandler)
            gPreviousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    std::fprintf(stderr, "%s: The window system (%s) could not be started: the program needs a graphical desktop.\n",
                 ProgramTitle().c_str(), qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stderr);
    // Nothing of the program's own is open yet, and Qt is half set up: leave at once.
    std::_Exit(1);
}

class TDestroyWatcher : public QAbstractNativeEventFilter {
public:
    TDestroyWatcher(QWidget& window, std::function<void()> onDestroyed)
        : FWindow(&window), FOnDestroyed(std::move(onDestroyed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TDestroyWatcher() override
    {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (!FOnDestroyed || !FWindow || eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        // A window Qt destroys itself is no longer the widget's window when the notice comes.
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (FWindow->internalWinId() == 0 || destroyed->window != FWindow->internalWinId()) return false;
        // Acted on after Qt has finished with this event.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::exchange(FOnDestroyed, {}), Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWidget> FWindow;
    std::function<void()> FOnDestroyed;
};

}  // namespace

void ChooseWindowSystem()
{
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    QStringList candidates;
    if (!chosen.isEmpty()) {
        candidates = chosen.split(u';', Qt::SkipEmptyParts);
    } else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // The Wayland desktop named, with its X11 server (Xwayland) should it not answer.
        candidates = {QStringLiteral("wayland"), QStringLiteral("xcb")};
    } else if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        // The X display named, even where a Wayland desktop runs beside it (ssh -X, VNC, a
        // remote desktop): the window opens where the user asked for it.
        candidates = {QStringLiteral("xcb")};
    } else {
        const QString session = qEnvironmentVariable("XDG_SESSION_TYPE").toLower();
        if (session == QLatin1String("wayland")) candidates = {QStringLiteral("wayland")};
        if (session == QLatin1String("x11")) candidates = {QStringLiteral("xcb")};
    }
    if (candidates.isEmpty())
        throw Exception(u"No display was found: the program needs a graphical desktop (DISPLAY or WAYLAND_DISPLAY is not set).");
    QStringList usable, reasons;
    for (const QString& candidate : candidates) {
        // A plugin name may carry options after a colon ("vnc:size=800x600").
        const QString name = candidate.section(u':', 0, 0).trimmed().toLower();
        if (const auto reason = WhyNot(name))
            reasons << *reason;
        else
            usable << candidate;
    }
    if (!usable.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", usable.join(u';').toLocal8Bit());
        return;
    }
    throw Exception(u"The program needs a graphical desktop, and none could be opened: " +
                    FromQString(reasons.join(QStringLiteral("; "))) + u".");
}

void KeepSessionBusFromAutolaunching(std::chrono::milliseconds limit)
{
    QByteArray named;
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        named = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    } else if (RuntimeBusPresent()) {
        named = "unix:path=" + qgetenv("XDG_RUNTIME_DIR") + "/bus";
    } else if (!AutolaunchedBusOnDisplay()) {
        // An address of no transport: libdbus fails to connect at once and launches nothing
        // (GLib's GDBus reads it the same way).
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArrayLiteral("disabled:"));
        return;
    }
    if (named.isEmpty() || !SessionBusHangs(named, limit)) return;
    std::fprintf(stderr,
                 "%s: The session bus (%s) does not answer; the program starts without it, so screen readers cannot "
                 "reach its window.\n",
                 ProgramTitle().c_str(), named.constData());
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArrayLiteral("disabled:"));
}

void FitScreensToWindow(QSize layout)
{
    static bool done = false;
    if (std::exchange(done, true) || !qGuiApp) return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The window manager is asked for its frame only where a screen is scaled at all.
    const bool scaled = std::any_of(screens.begin(), screens.end(), [](const QScreen* s) { return s->devicePixelRatio() > 1; });
    const QMargins frame = scaled ? X11FrameExtents().value_or(QMargins()) : QMargins();
    for (QScreen* screen : screens) FitScreen(*screen, layout, frame);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, qGuiApp, [layout, frame](QScreen* screen) {
        if (screen) FitScreen(*screen, layout, frame);
    });
}

std::unique_ptr<QApplication> StartQtApplication(int& argc, char** argv)
{
    gPreviousHandler = qInstallMessageHandler(StartFailureHandler);
    struct TRestore {
        ~TRestore() { qInstallMessageHandler(gPreviousHandler); }
    } restore;
    return std::make_unique<QApplication>(argc, argv);
}

void WarnWithoutJapaneseFont()
{
    static bool checked = false;
    if (std::exchange(checked, true)) return;
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) return;
    std::fprintf(stderr,
                 "%s: No installed font covers Japanese, so the window's texts show as empty boxes; "
                 "the package fonts-noto-cjk (or fonts-ipafont-gothic) brings such a font.\n",
                 ProgramTitle().c_str());
}

std::unique_ptr<QAbstractNativeEventFilter> WatchForeignDestruction(QWidget& window, std::function<void()> onDestroyed)
{
    return std::make_unique<TDestroyWatcher>(window, std::move(onDestroyed));
}

bool HandIconToX11WindowManager(QWidget& window, std::span<const std::uint8_t> icoFile)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    static constexpr char name[] = "_NET_WM_ICON";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!reply) return false;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    const std::vector<TIcoEntry> entries = ReadIcoEntries(icoFile);
    // Reading the entries' headers brought parts of the file in; each entry comes back as
    // it is sent.
    ReleaseResourceMemory(icoFile);
    if (entries.empty()) return false;
    const auto id = static_cast<xcb_window_t>(window.winId());

    // The property is a list of entries, each its width, its height and its rows of ARGB
    // values; it is sent in pieces, the first replacing what the window had.
    std::uint8_t mode = XCB_PROP_MODE_REPLACE;
    const auto send = [&](std::span<const std::uint32_t> values) {
        xcb_change_property(connection, mode, id, atom, XCB_ATOM_CARDINAL, 32, std::uint32_t(values.size()),
                            values.data());
        mode = XCB_PROP_MODE_APPEND;
    };
    constexpr int bandRows = 8;  // at most 8 KB of pixels at a time
    // The rows sent are not needed again: the file's memory goes back every 128 KB of pixels
    // and at the end (a call at every band would cost more time than it saves memory).
    constexpr size_t releaseEvery = 128 * 1024 / 4;
    size_t sinceRelease = 0;
    for (const TIcoEntry& entry : entries) {
        bool started = false;
        DecodeIcoEntryInBands(entry, bandRows, [&](std::span<const std::uint32_t> band) {
            if (!started) {
                const std::uint32_t size[] = {std::uint32_t(entry.Size.width()), std::uint32_t(entry.Size.height())};
                send(size);
                started = true;
            }
            send(band);
            sinceRelease += band.size();
            if (sinceRelease >= releaseEvery) {
                ReleaseResourceMemory(icoFile);
                sinceRelease = 0;
            }
        });
    }
    xcb_flush(connection);
    ReleaseResourceMemory(icoFile);
    return mode == XCB_PROP_MODE_APPEND;
}
