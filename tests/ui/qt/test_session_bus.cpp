// Where there is no session bus, the backend keeps libdbus from starting one
// (KeepSessionBusFromAutolaunching); where one can be reached, it leaves libdbus to find it.
// The program itself, started without a bus on an X display, is watched for what it leaves
// behind by tests/start_environments.sh.
#include "ui/qt/QtWindowSystem.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Sets (or, with nothing, unsets) an environment variable for as long as it lives.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* name, std::optional<QByteArray> value) : FName(name)
    {
        if (qEnvironmentVariableIsSet(name)) FOld = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~TEnvironmentVariable()
    {
        if (FOld)
            qputenv(FName, *FOld);
        else
            qunsetenv(FName);
    }

private:
    const char* FName;
    std::optional<QByteArray> FOld;
};

std::optional<QByteArray> Address()
{
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) return std::nullopt;
    return qgetenv("DBUS_SESSION_BUS_ADDRESS");
}

class QtSessionBus : public testing::Test {
protected:
    QTemporaryDir runtime;  // an XDG_RUNTIME_DIR without a bus socket, unless a test makes one
    TEnvironmentVariable runtimeDir{"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()};
    TEnvironmentVariable address{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
};

TEST_F(QtSessionBus, WithoutAnyBusAutolaunchIsDisabled)
{
    const TEnvironmentVariable display("DISPLAY", std::nullopt);
    KeepSessionBusFromAutolaunching();
    EXPECT_EQ(Address(), QByteArray("disabled:"));
}

TEST_F(QtSessionBus, AGivenAddressIsKept)
{
    for (const QByteArray& given : {QByteArray("unix:path=/nonexistent/bus"), QByteArray()}) {
        const TEnvironmentVariable set("DBUS_SESSION_BUS_ADDRESS", given);
        KeepSessionBusFromAutolaunching();
        EXPECT_EQ(Address(), given);
    }
}

TEST_F(QtSessionBus, TheUsersBusSocketIsLeftToLibdbus)
{
    const TEnvironmentVariable display("DISPLAY", std::nullopt);
    const QByteArray path = runtime.filePath(QStringLiteral("bus")).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof name.sun_path);
    std::memcpy(name.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&name), sizeof name), 0);
    KeepSessionBusFromAutolaunching();
    EXPECT_EQ(Address(), std::nullopt);
    ::close(fd);

    // A plain file of that name is no bus.
    ::unlink(path.constData());
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    KeepSessionBusFromAutolaunching();
    EXPECT_EQ(Address(), QByteArray("disabled:"));
}

// A bus that dbus-launch started for this X display before: its window owns the selection
// _DBUS_SESSION_BUS_SELECTION_<user>_<machine id>, and autolaunch finds it and starts nothing.
// Run on a virtual X display (tests/ui/qt/CMakeLists.txt).
TEST_F(QtSessionBus, OnX11AnAutolaunchedBusOfTheDisplayIsLeftToLibdbus)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        if (qEnvironmentVariableIsSet("NEJI_REQUIRE_X11")) FAIL() << "no X display";
        GTEST_SKIP() << "no X display";
    }
    QByteArray machine;
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (machine.isEmpty() && file.open(QIODevice::ReadOnly)) machine = file.readLine(64).trimmed();
    }
    const passwd* user = ::getpwuid(::getuid());
    if (machine.isEmpty() || !user) {
        xcb_disconnect(connection);
        GTEST_SKIP() << "no machine id or user name";
    }
    // Without an owner, the display has no bus.
    KeepSessionBusFromAutolaunching();
    EXPECT_EQ(Address(), QByteArray("disabled:"));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    const QByteArray selection = QByteArrayLiteral("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + '_' + machine;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(selection.size()), selection.constData()), nullptr);
    ASSERT_NE(atom, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));  // a round trip
    KeepSessionBusFromAutolaunching();
    EXPECT_EQ(Address(), std::nullopt);

    // Once its owner is gone, the display has no bus again.
    xcb_destroy_window(connection, window);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    KeepSessionBusFromAutolaunching();
    EXPECT_EQ(Address(), QByteArray("disabled:"));
    std::free(atom);
    xcb_disconnect(connection);
}

}  // namespace
