// Watches a program's start from outside, as its user sees it: starts the program, waits for
// its window to be mapped, then reads the drawing's pixels back from the X server after each
// damage report until they show a drawing (mostly white, with dark lines), and reports
//   map_ms    exec to the window's MapNotify,
//   frame_ms  exec to the first frame whose pixels show the drawing,
//   peak_kib  the program's peak resident size with the window open, up to a moment
//             (--settle) after that frame, so that work done just after it counts too
//             (peak_at_frame_kib: the same when the frame showed).
// The program is then asked to close (WM_DELETE_WINDOW), and killed if it does not.
//
// Usage: first_frame [--rect X,Y,W,H] [--settle MS] [--timeout MS] -- PROGRAM [ARGS...]
// The rectangle is in the window's device pixels (default: the drawing at 1x, 15,218,560,410).
// Needs DISPLAY, the DAMAGE extension, and a window manager if the times are to mean much.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using TReply = std::unique_ptr<T, TFree>;

struct TOptions {
    int X = 15, Y = 218, W = 560, H = 410;
    int SettleMs = 500;
    int TimeoutMs = 20000;
    std::vector<char*> Command;
};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "first_frame: %s\n", what.c_str());
    std::exit(2);
}

TOptions ParseOptions(int argc, char** argv)
{
    TOptions o;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) Fail("option " + a + " needs a value");
        if (a == "--rect") {
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &o.X, &o.Y, &o.W, &o.H) != 4 || o.W <= 0 || o.H <= 0)
                Fail("--rect wants X,Y,W,H");
        } else if (a == "--settle") {
            o.SettleMs = std::atoi(argv[++i]);
        } else if (a == "--timeout") {
            o.TimeoutMs = std::atoi(argv[++i]);
        } else {
            Fail("unknown option " + a);
        }
    }
    for (; i < argc; ++i) o.Command.push_back(argv[i]);
    if (o.Command.empty()) Fail("no program given (first_frame [options] -- PROGRAM [ARGS...])");
    o.Command.push_back(nullptr);
    return o;
}

double MsSince(TClock::time_point t0) { return std::chrono::duration<double, std::milli>(TClock::now() - t0).count(); }

// A field of /proc/PID/status in KiB (VmHWM, VmRSS), or -1.
long StatusKib(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    TReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<std::uint32_t> WindowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom)
{
    TReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
}

// The drawing is black lines on white: most pixels white, some dark. What lies there before
// (the panel's grey, or nothing painted yet) is neither.
bool ShowsDrawing(xcb_connection_t* c, xcb_window_t w, const TOptions& o)
{
    TReply<xcb_get_image_reply_t> r(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, std::int16_t(o.X), std::int16_t(o.Y), std::uint16_t(o.W),
                         std::uint16_t(o.H), ~0u),
        nullptr));
    if (!r) return false;
    const int length = xcb_get_image_data_length(r.get());
    const std::uint8_t* data = xcb_get_image_data(r.get());
    const long pixels = long(o.W) * o.H;
    if (length < pixels * 4) return false;  // a 24-bit visual, 32 bits a pixel
    long white = 0, dark = 0;
    for (long i = 0; i < pixels; ++i) {
        const std::uint8_t b = data[i * 4], g = data[i * 4 + 1], red = data[i * 4 + 2];
        if (b >= 250 && g >= 250 && red >= 250) ++white;
        if ((int(b) + g + red) / 3 < 100) ++dark;
    }
    return white * 10 >= pixels * 8 && dark * 100 >= pixels;
}

}  // namespace

int main(int argc, char** argv)
{
    const TOptions o = ParseOptions(argc, argv);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) Fail("cannot connect to the X display");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;

    const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damageExt || !damageExt->present) Fail("the X server has no DAMAGE extension");
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(c, "WM_DELETE_WINDOW");

    const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the selection is in force

    const TClock::time_point t0 = TClock::now();
    const pid_t pid = fork();
    if (pid < 0) Fail("fork failed");
    if (pid == 0) {
        execvp(o.Command[0], o.Command.data());
        std::perror("first_frame: exec");
        _exit(127);
    }

    std::set<xcb_window_t> created;  // top-level windows not yet known to be the program's
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_damage_damage_t damage = XCB_NONE;
    double mapMs = -1, frameMs = -1;
    bool exited = false;
    int status = 0;

    // Once a window of the program's is mapped, its damage is watched from then on.
    const auto mapped = [&](xcb_window_t w) {
        if (window != XCB_WINDOW_NONE) return;
        const auto owner = WindowPid(c, w, pidAtom);
        if (!owner || pid_t(*owner) != pid) return;
        window = w;
        mapMs = MsSince(t0);
        damage = xcb_generate_id(c);
        xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(c);
        if (ShowsDrawing(c, window, o)) frameMs = MsSince(t0);
    };

    const int fd = xcb_get_file_descriptor(c);
    while (frameMs < 0) {
        if (MsSince(t0) > o.TimeoutMs) break;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        xcb_generic_event_t* raw = xcb_poll_for_event(c);
        if (!raw) {
            if (xcb_connection_has_error(c)) Fail("the X connection broke");
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 5);
            continue;
        }
        std::unique_ptr<xcb_generic_event_t, TFree> event(raw);
        const int type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(raw);
            if (e->parent != root || e->override_redirect) continue;
            const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, e->window, XCB_CW_EVENT_MASK, &events);
            created.insert(e->window);
            // It may have been mapped before the selection took effect.
            TReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, e->window), nullptr));
            if (a && a->map_state != XCB_MAP_STATE_UNMAPPED) mapped(e->window);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(raw);
            if (created.count(e->window)) mapped(e->window);
        } else if (damage != XCB_NONE && type == damageExt->first_event + XCB_DAMAGE_NOTIFY) {
            xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
            if (ShowsDrawing(c, window, o)) frameMs = MsSince(t0);
        }
    }

    // The kernel's high-water mark is kept from approximate counters and can miss a peak
    // that pages given back (munmap, madvise) end quickly, so the resident size itself is
    // sampled every millisecond as well; the peak is the largest of all readings.
    long hwmAtFrame = -1, peak = -1;
    if (frameMs >= 0) {
        hwmAtFrame = std::max(StatusKib(pid, "VmHWM"), StatusKib(pid, "VmRSS"));
        peak = hwmAtFrame;
        const TClock::time_point settled = TClock::now() + std::chrono::milliseconds(o.SettleMs);
        while (TClock::now() < settled) {
            peak = std::max({peak, StatusKib(pid, "VmHWM"), StatusKib(pid, "VmRSS")});
            usleep(1000);
        }
    }
    // Asked to close as a window manager would; killed if it does not end.
    if (!exited && window != XCB_WINDOW_NONE) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = protocols;
        m.data.data32[0] = deleteWindow;
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(c);
    }
    for (int i = 0; !exited && i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) exited = true;
        else usleep(10000);
    }
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    xcb_disconnect(c);

    if (frameMs < 0) {
        std::fprintf(stderr, "first_frame: %s\n",
                     window == XCB_WINDOW_NONE ? "no window of the program's was mapped"
                                               : "the drawing never showed");
        return 1;
    }
    std::printf("map_ms=%.1f frame_ms=%.1f peak_kib=%ld peak_at_frame_kib=%ld\n", mapMs, frameMs, peak, hwmAtFrame);
    return 0;
}
