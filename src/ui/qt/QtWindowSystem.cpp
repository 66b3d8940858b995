#include "ui/qt/QtWindowSystem.h"

#include "base/Exception.h"
#include "ui/Application.h"
#include "base/Resources.h"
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
#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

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
    const QStringList candidates = chosen.isEmpty() ? QStringList{QStringLiteral("wayland"), QStringLiteral("xcb")}
                                                    : chosen.split(u';', Qt::SkipEmptyParts);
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
    if (chosen.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        throw Exception(u"No display was found: the program needs a graphical desktop (DISPLAY or WAYLAND_DISPLAY is not set).");
    throw Exception(u"The program needs a graphical desktop, and none could be opened: " +
                    FromQString(reasons.join(QStringLiteral("; "))) + u".");
}

void KeepSessionBusFromAutolaunching()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) return;
    if (RuntimeBusPresent() || AutolaunchedBusOnDisplay()) return;
    // An address of no transport: libdbus fails to connect at once and launches nothing
    // (GLib's GDBus reads it the same way).
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArrayLiteral("disabled:"));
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
