#!/usr/bin/env bash
# How the built program starts, or refuses to, in one environment after another: without any
# display, with displays that do not answer, with a Wayland desktop beside the X display named,
# with platform names Qt does not have, with Qt's own command-line options, with --help and
# --version, without a font for Japanese, without a session bus, and with one that does not
# answer.
# Each row gives the environment (nothing else is inherited but the sanitizers' settings), the arguments, the exit status
# and what the output must, or must not, say. Qt's abort (exit status 134, "Reinstalling the
# application may fix this problem") is a failure in every row.
#
#   start_environments.sh PROGRAM VERSION
#
# Prints one PASS/FAIL line per row and then "N passed, M failed"; exits 1 on a failure.
set -euo pipefail

PROGRAM=$(realpath "${1:?usage: start_environments.sh PROGRAM VERSION}")
VERSION=${2:?usage: start_environments.sh PROGRAM VERSION}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/neji-start.XXXXXX")
mkdir -m 700 "$WORK/runtime"
XVFB_PID=""
HELPER_PIDS=()  # the stopped bus daemon, the Wayland socket's listener
cleanup() {
    local pid
    for pid in "${HELPER_PIDS[@]}" $XVFB_PID; do
        kill -CONT "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# A virtual X display of our own for the rows that need one that answers.
XDISPLAY=""
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/private-display.sh"
# A start that hangs is ended after 20 s times the tests' time factor.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/time-scale.sh"
if start_private_display "$WORK" -noreset -screen 0 1024x768x24 2>/dev/null; then
    XVFB_PID=$PRIVATE_DISPLAY_PID
    XDISPLAY=$DISPLAY
fi
unset DISPLAY

# Font configurations: DejaVu alone (no Japanese), and no fonts at all.
for config in dejavu empty; do
    {
        echo '<?xml version="1.0"?>'
        echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
        echo '<fontconfig>'
        [[ $config == dejavu ]] && echo '  <dir>/usr/share/fonts/truetype/dejavu</dir>'
        echo "  <cachedir>$WORK/fontcache</cachedir>"
        echo '</fontconfig>'
    } >"$WORK/$config.conf"
done

HELP='Usage: NejiKikaku [--help | --version]
Shows the dimensions M, D and H of metric bolts and hexagon nuts, M3 to M64,
beside a drawing of the part, in a window of its own.

  --help     print this help and exit
  --version  print the version and exit

Any other argument is ignored.'

# The processes whose HOME is the folder $1, one id a line.
running_with_home() {
    { grep -lzxF "HOME=$1" /proc/[0-9]*/environ 2>/dev/null || true; } | cut -d/ -f3
}

PASSED=0 FAILED=0
# row NAME STATUS CHECK [VAR=VALUE...] [-- ARG...]
#   CHECK: "err~REGEX" stderr matches; "err!REGEX" stderr does not match; "err1REGEX" exactly
#   one line of stderr matches; "out=NAME" stdout is exactly the text of the variable NAME;
#   "leftDIR" nothing was written to the folder DIR (the row's HOME).
#   Several checks: "check|check".
# In every row, no process the program started may outlive it: none may be left running with
# the row's HOME (those that are, are ended).
row() {
    local name=$1 want=$2 checks=$3
    shift 3
    local vars=() args=()
    while (($#)) && [[ $1 != -- ]]; do vars+=("$1"); shift; done
    if (($#)); then shift; args=("$@"); fi
    local status=0
    # The sanitizers' settings of a sanitizer build pass through.
    local sanitizers=()
    for var in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        [[ -n ${!var:-} ]] && sanitizers+=("$var=${!var}")
    done
    timeout "$(neji_scaled 20)" env -i PATH="$PATH" HOME="$WORK" LANG=C.UTF-8 XDG_RUNTIME_DIR="$WORK/runtime" "${sanitizers[@]}" "${vars[@]}" \
        "$PROGRAM" "${args[@]}" >"$WORK/out" 2>"$WORK/err" </dev/null || status=$?
    local problems=() check
    ((status == want)) || problems+=("exit status $status, expected $want")
    local home=$WORK var pids
    for var in "${vars[@]}"; do [[ $var == HOME=* ]] && home=${var#HOME=}; done
    # (libdbus waits for an autolaunched bus to be up before it goes on: what the program
    # started is there when it has ended.)
    pids=$(running_with_home "$home")
    if [[ -n $pids ]]; then
        problems+=("left running: $(ps -o pid=,args= -p "${pids//$'\n'/,}" | paste -sd';')")
        kill $pids 2>/dev/null || true
    fi
    if grep -q 'Reinstalling the application' "$WORK/out" "$WORK/err"; then problems+=("Qt's abort message"); fi
    IFS='|' read -r -a list <<<"$checks"
    for check in "${list[@]}"; do
        local kind=${check:0:4} what=${check:4}
        case $kind in
        'err~') grep -Eq -- "$what" "$WORK/err" || problems+=("stderr lacks /$what/") ;;
        'err!') ! grep -Eq -- "$what" "$WORK/err" || problems+=("stderr has /$what/") ;;
        'err1') (($(grep -Ec -- "$what" "$WORK/err") == 1)) || problems+=("stderr has /$what/ not exactly once") ;;
        'out=') [[ $(cat "$WORK/out") == "${!what}" ]] || problems+=("stdout is not the text of $what") ;;
        'left') [[ -z $(find "$what" -mindepth 1 -print -quit) ]] ||
                problems+=("written to HOME: $(cd "$what" && find . -mindepth 1 | head -n 5 | paste -sd' ')") ;;
        *) problems+=("unknown check '$check'") ;;
        esac
    done
    if ((${#problems[@]} == 0)); then
        PASSED=$((PASSED + 1))
        echo "PASS: $name"
    else
        FAILED=$((FAILED + 1))
        echo "FAIL: $name: ${problems[*]}"
        echo "  stdout: $(head -c 600 "$WORK/out")"
        echo "  stderr: $(head -c 600 "$WORK/err")"
    fi
}

# Started without a display that answers: a clear message and the exit status of a failed start.
row "no display at all" 1 'err~No display was found'
row "a Wayland display that does not exist, no X display" 1 'err~"wayland-9" cannot be opened' \
    WAYLAND_DISPLAY=wayland-9
row "QT_QPA_PLATFORM=wayland without a compositor" 1 'err~Wayland: .*cannot be opened' \
    QT_QPA_PLATFORM=wayland
row "QT_QPA_PLATFORM=xcb with an X display that does not answer" 1 'err~":59999" cannot be opened' \
    QT_QPA_PLATFORM=xcb DISPLAY=:59999
row "an X display that does not answer" 1 'err~":59999" cannot be opened' DISPLAY=:59999
row "a platform name that does not exist" 1 'err~"nosuch": no such window system' \
    QT_QPA_PLATFORM=nosuch DISPLAY="$XDISPLAY"
row "Wayland and X11 both missing, by list" 1 'err~Wayland: .*; X11: DISPLAY is not set' \
    'QT_QPA_PLATFORM=wayland;xcb' WAYLAND_DISPLAY=wayland-9

# Qt's own options are arguments like any other, and ignored: -platform does not choose the
# offscreen platform here, so there is still no display.
row "Qt's options are ignored" 1 'err~No display was found' -- -platform offscreen -reverse -qwindowtitle Foo

# --help and --version need no display.
VERSION_TEXT="NejiKikaku $VERSION"
row "--help" 0 'out=HELP' -- --help
row "--version" 0 'out=VERSION_TEXT' -- --version
row "the first of --version and --help counts" 0 'out=VERSION_TEXT' -- -x --version --help

# Without a session bus (DBUS_SESSION_BUS_ADDRESS unset, no $XDG_RUNTIME_DIR/bus), libdbus,
# through Qt's accessibility bridge, would autolaunch one for the X display: a dbus-launch and a
# dbus-daemon outliving the program, and ~/.dbus/session-bus/ written. The program starts none
# and writes nothing to an empty HOME. dbus-launch (package dbus-x11) must be there to be
# kept from starting.
if [[ -n $XDISPLAY ]] && command -v dbus-launch >/dev/null; then
    mkdir "$WORK/home-without-bus"
    row "no session bus: none started, nothing written to HOME" 0 "left$WORK/home-without-bus" \
        HOME="$WORK/home-without-bus" DISPLAY="$XDISPLAY" NEJI_EXIT_AFTER_FIRST_FRAME=1
elif [[ -n $XDISPLAY ]]; then
    FAILED=$((FAILED + 1))
    echo "FAIL: no session bus: dbus-launch is not installed (package dbus-x11), so nothing would be autolaunched"
fi

# A session bus that takes connections and never answers (its dbus-daemon stopped with
# SIGSTOP): Qt's accessibility bridge would wait for it without end, and the window would never
# appear. The program asks the bus first, for about a second, and starts without it.
if [[ -n $XDISPLAY ]] && command -v dbus-daemon >/dev/null; then
    dbus-daemon --session --nofork --address="unix:path=$WORK/stopped-bus" >/dev/null 2>&1 </dev/null &
    HELPER_PIDS+=($!)
    neji_wait_for 5 test -S "$WORK/stopped-bus" || true
    kill -STOP "${HELPER_PIDS[-1]}"
    row "a session bus that does not answer: started without it" 0 'err1The session bus .*does not answer' \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/stopped-bus" DISPLAY="$XDISPLAY" NEJI_EXIT_AFTER_FIRST_FRAME=1
    kill -CONT "${HELPER_PIDS[-1]}"
elif [[ -n $XDISPLAY ]]; then
    FAILED=$((FAILED + 1))
    echo "FAIL: a session bus that does not answer: dbus-daemon is not installed (package dbus)"
fi

# A Wayland desktop beside the X display named (ssh -X, VNC, a remote desktop): the user's
# $XDG_RUNTIME_DIR/wayland-0 takes connections, but WAYLAND_DISPLAY is not set. The window
# opens on the display named. (The socket here closes every connection at once: a program that
# chose it would fail to start, with Qt's Wayland plugin installed, package qt6-wayland.)
/usr/bin/python3 -c '
import os, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
os.close(1)
while True:
    s.accept()[0].close()
' "$WORK/runtime/wayland-0" >"$WORK/wayland-ready" &
HELPER_PIDS+=($!)
neji_wait_for 5 test -S "$WORK/runtime/wayland-0" || true
if [[ -n $XDISPLAY ]]; then
    row "DISPLAY named, a Wayland desktop beside it: X11" 0 'err!Wayland|err!could not be started' \
        DISPLAY="$XDISPLAY" NEJI_EXIT_AFTER_FIRST_FRAME=1
fi
kill "${HELPER_PIDS[-1]}" 2>/dev/null || true
rm -f "$WORK/runtime/wayland-0"
# Nothing named but the session's type: that type's display, here none that answers.
row "XDG_SESSION_TYPE=wayland, no display named: wayland-0" 1 'err~Wayland: the display "wayland-0" cannot be opened' \
    XDG_SESSION_TYPE=wayland
row "XDG_SESSION_TYPE=x11, no display named" 1 'err~X11: DISPLAY is not set' XDG_SESSION_TYPE=x11

# Where a display answers, the program starts: Wayland is tried first, then X11. The window
# ends itself after its first frame (a measuring aid of the program).
if [[ -n $XDISPLAY ]]; then
    row "X11 after a Wayland display that does not answer" 0 'err!cannot be opened' \
        DISPLAY="$XDISPLAY" WAYLAND_DISPLAY=wayland-9 NEJI_EXIT_AFTER_FIRST_FRAME=1
    row "QT_QPA_PLATFORM=wayland;xcb with only X11" 0 'err!cannot be opened' \
        DISPLAY="$XDISPLAY" 'QT_QPA_PLATFORM=wayland;xcb' NEJI_EXIT_AFTER_FIRST_FRAME=1
else
    FAILED=$((FAILED + 1))
    echo "FAIL: no virtual X display could be started: $(head -c 600 "$WORK/xvfb.log")"
fi

# Without a font for Japanese the captions show as boxes: the program says so, once.
row "fonts: DejaVu only" 0 'err1No installed font covers Japanese.*fonts-noto-cjk' \
    FONTCONFIG_FILE="$WORK/dejavu.conf" QT_QPA_PLATFORM=offscreen NEJI_EXIT_AFTER_FIRST_FRAME=1
row "fonts: none at all" 0 'err1No installed font covers Japanese.*fonts-noto-cjk' \
    FONTCONFIG_FILE="$WORK/empty.conf" QT_QPA_PLATFORM=offscreen NEJI_EXIT_AFTER_FIRST_FRAME=1
row "fonts: the system's" 0 'err!No installed font covers Japanese' \
    QT_QPA_PLATFORM=offscreen NEJI_EXIT_AFTER_FIRST_FRAME=1

echo "$PASSED passed, $FAILED failed"
((FAILED == 0))
