// Where there is no session bus, the backend keeps libdbus from starting one
// (KeepSessionBusFromAutolaunching); where one can be reached, it leaves libdbus to find it.
// The program itself, started without a bus on an X display, is watched for what it leaves
// behind by tests/start_environments.sh.
#include "support/TimeScale.h"
#include "ui/qt/QtWindowSystem.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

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

// A D-Bus server of the test's own on a Unix socket: one that answers a client's first line
// of authentication (as dbus-daemon does, here with REJECTED), one that takes connections and
// says nothing (a daemon stopped with SIGSTOP), or a socket nobody listens on.
class TTestBus {
public:
    enum class TKind { Answering, Silent, Refusing };

    TTestBus(TKind kind, const sockaddr_un& name, socklen_t length) : FKind(kind)
    {
        FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<const sockaddr*>(&name), length) != 0) return;
        if (kind != TKind::Refusing && ::listen(FSocket, 8) != 0) return;
        FReady = true;
        if (kind == TKind::Answering) FServer = std::thread([this] { Serve(); });
    }
    ~TTestBus()
    {
        if (FServer.joinable()) {
            ::shutdown(FSocket, SHUT_RDWR);
            FServer.join();
        }
        if (FSocket >= 0) ::close(FSocket);
    }
    TTestBus(const TTestBus&) = delete;
    TTestBus& operator=(const TTestBus&) = delete;
    bool Ready() const { return FReady; }

private:
    void Serve()
    {
        while (true) {
            const int client = ::accept(FSocket, nullptr, nullptr);
            if (client < 0) return;
            char line[256];
            if (::recv(client, line, sizeof line, 0) > 0) ::send(client, "REJECTED EXTERNAL\r\n", 19, MSG_NOSIGNAL);
            ::close(client);
        }
    }

    TKind FKind;
    int FSocket = -1;
    bool FReady = false;
    std::thread FServer;
};

// A bus that takes the connection and never answers would hold up Qt's accessibility bridge
// without end: past the time limit the program goes without it. One that answers, or that
// cannot be reached at all (libdbus fails at once by itself), is left to libdbus, as is an
// address of a transport that is not checked.
TEST_F(QtSessionBus, ABusThatDoesNotAnswerIsDisabledAfterTheTimeLimit)
{
    using TKind = TTestBus::TKind;
    const TEnvironmentVariable display("DISPLAY", std::nullopt);
    const QByteArray folder = runtime.path().toLocal8Bit();
    const QByteArray abstractName = "neji-test-bus-" + QByteArray::number(::getpid());
    struct Case {
        const char* Name;
        TKind Kind;
        bool Abstract;  // the server's socket: an abstract name, else the path $XDG_RUNTIME_DIR/bus
        std::optional<QByteArray> Given;  // DBUS_SESSION_BUS_ADDRESS; unset: the user's bus socket
        bool Disabled;
    };
    const QByteArray path = folder + "/bus";
    const QByteArray escaped = path.toPercentEncoding("-_.", "/");
    const Case cases[] = {
        {"a silent bus named by path", TKind::Silent, false, "unix:path=" + path, true},
        {"a silent bus at the user's socket", TKind::Silent, false, std::nullopt, true},
        {"a silent bus named with escapes and a guid", TKind::Silent, false, "unix:path=" + escaped + ",guid=0123", true},
        {"a silent bus by abstract name", TKind::Silent, true, "unix:abstract=" + abstractName, true},
        {"a silent bus at the runtime folder's socket", TKind::Silent, false, QByteArray("unix:runtime=yes"), true},
        {"a silent bus after one that is not there", TKind::Silent, false,
         "unix:path=" + folder + "/none;unix:path=" + path, true},
        {"an answering bus", TKind::Answering, false, "unix:path=" + path, false},
        {"an answering bus at the user's socket", TKind::Answering, false, std::nullopt, false},
        {"an answering bus by abstract name", TKind::Answering, true, "unix:abstract=" + abstractName, false},
        {"a socket nobody listens on", TKind::Refusing, false, "unix:path=" + path, false},
        {"a transport that is not checked first", TKind::Silent, false, "tcp:host=localhost,port=1;unix:path=" + path,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ::unlink(path.constData());
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        socklen_t length = sizeof name;
        if (c.Abstract) {
            std::memcpy(name.sun_path + 1, abstractName.constData(), size_t(abstractName.size()));
            length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(abstractName.size()));
        } else {
            ASSERT_LT(size_t(path.size()), sizeof name.sun_path);
            std::memcpy(name.sun_path, path.constData(), size_t(path.size()));
        }
        const TTestBus bus(c.Kind, name, length);
        ASSERT_TRUE(bus.Ready());
        const TEnvironmentVariable given("DBUS_SESSION_BUS_ADDRESS", c.Given);
        const auto start = std::chrono::steady_clock::now();
        // The answering bus here answers at once; on a busy machine its thread may be slow to.
        KeepSessionBusFromAutolaunching(Scaled(std::chrono::milliseconds(200)));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(Address(), c.Disabled ? std::optional<QByteArray>("disabled:") : c.Given);
        EXPECT_LT(took, Scaled(std::chrono::seconds(2)));
    }
    ::unlink(path.constData());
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
