#!/usr/bin/env bash
# End-to-end checks of the built program: it runs on a virtual X display of its own under a
# small window manager, gets real key presses and mouse clicks (xdotool, XTEST), and is
# checked from outside only: window properties, screen pixels, and the edits' text read
# back through the clipboard.
#
#   run_e2e.sh PROGRAM
#
# A PROGRAM ending in .exe is the Windows program: it runs under wine64, in the wine prefix,
# display and window manager of tests/windows/wine-env.sh (started here unless this already
# runs inside one), with the same checks where Windows behaves alike (see WINE below).
#
# E2E_SHOTS names the folder for the screenshots (default: a new temporary folder).
# Prints one PASS/FAIL line per check and then "N passed, M failed"; exits 1 on a failure.
set -euo pipefail

PROGRAM=${1:?usage: run_e2e.sh PROGRAM}
if [[ ! -x $PROGRAM ]]; then
    echo "run_e2e: $PROGRAM is not an executable file" >&2
    exit 2
fi
PROGRAM=$(realpath "$PROGRAM")
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WINE=0
if [[ $PROGRAM == *.exe ]]; then
    WINE=1
    if [[ ${NEJI_WINE_ENV:-} != 1 ]]; then
        exec bash "$SOURCE_DIR/tests/windows/wine-env.sh" --wm --timeout 300 --shell bash "${BASH_SOURCE[0]}" "$PROGRAM"
    fi
fi

# Every limit below is a number of seconds times the tests' time factor.
source "$SOURCE_DIR/scripts/time-scale.sh"

for tool in Xvfb openbox xdotool xprop xwininfo xdpyinfo wmctrl xclip python3 \
            /usr/bin/import /usr/bin/convert /usr/bin/compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "run_e2e: $tool is missing (scripts/setup.sh installs it)" >&2
        exit 2
    fi
done
# /usr/local/bin may hold other programs of these names: always the ImageMagick ones.
IMPORT=/usr/bin/import
CONVERT=/usr/bin/convert
COMPARE=/usr/bin/compare

WORK=$(mktemp -d "${TMPDIR:-/tmp}/neji-e2e.XXXXXX")
if [[ -n ${E2E_SHOTS:-} ]]; then
    SHOTS=$E2E_SHOTS
else
    SHOTS=$(mktemp -d "${TMPDIR:-/tmp}/neji-e2e-shots.XXXXXX")
fi
mkdir -p "$SHOTS"

# ---------------------------------------------------------------------------------------
# Processes and clean-up

XVFB_PID="" WM_PID="" APP_PID="" CLIP_PID=""

stop() {  # PID...: TERM, then KILL after 3 s
    local pid
    for pid in "$@"; do
        [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    done
    for pid in "$@"; do
        [[ -n $pid ]] || continue
        neji_wait_for 3 bash -c "! kill -0 $pid 2>/dev/null" || true
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

cleanup() {
    stop "$APP_PID" "$CLIP_PID"
    stop "$WM_PID"
    stop "$XVFB_PID"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# ---------------------------------------------------------------------------------------
# Results

PASSED=0 FAILED=0
pass() { PASSED=$((PASSED + 1)); echo "PASS: $*"; }
fail() { FAILED=$((FAILED + 1)); echo "FAIL: $*"; }
summary() {
    if ((FAILED)) && [[ -n $APP_PID ]] && [[ -s $WORK/program.log ]]; then
        echo "--- program output ---"
        tail -n 40 "$WORK/program.log"
        echo "----------------------"
    fi
    echo "screenshots: $SHOTS"
    echo "$PASSED passed, $FAILED failed"
    ((FAILED == 0))
}
fatal() { fail "$*"; summary || exit 1; exit 1; }

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds or SECONDS times
# the tests' time factor have passed.
wait_for() { neji_wait_for "$@"; }

# ---------------------------------------------------------------------------------------
# Display, window manager, program

source "$SOURCE_DIR/scripts/private-display.sh"
start_display() {
    # -noreset: a server that resets when its last client leaves turns away a client that
    # connects just then.
    start_private_display "$WORK" -noreset -screen 0 1280x1024x24 -dpi 96 || return 1
    XVFB_PID=$PRIVATE_DISPLAY_PID
}

if ((WINE)); then
    # wine-env.sh's display, which the wine prefix was made on.
    xdpyinfo >/dev/null 2>&1 || fatal "the wine environment's display $DISPLAY does not answer"
else
    start_display || fatal "no virtual display could be started (see Xvfb's messages)"
fi
unset WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER
export XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_HOME=$WORK/config HOME=$WORK/home
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"

if ! wmctrl -m >/dev/null 2>&1; then
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
fi
wait_for 10 wmctrl -m >/dev/null 2>&1 || fatal "the window manager did not start: $(tail -c 2000 "$WORK/openbox.log")"

# A fixed locale: the decimal separator of the dimensions comes from it. Qt's own options
# are ignored by the program: were they not, the window would not show on this display
# (-platform), or be mirrored (-reverse) and named otherwise (-qwindowtitle).
start_program() {
    if ((WINE)); then
        LANG=C.UTF-8 LC_ALL=C.UTF-8 "$NEJI_WINE" "$PROGRAM" >"$WORK/program.log" 2>&1 &
        APP_PID=$!
        return
    fi
    LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$PROGRAM" -platform offscreen -reverse -qwindowtitle Foo \
        >"$WORK/program.log" 2>&1 &
    APP_PID=$!
}
start_program

# Its window, once mapped; gives up at once when the program has ended.
find_window() {
    if ! kill -0 "$APP_PID" 2>/dev/null; then
        status=0
        wait "$APP_PID" || status=$?
        APP_PID=""
        fatal "the program ended (exit status $status) before showing its window: $(head -c 2000 "$WORK/program.log")"
    fi
    WIN=$(xdotool search --onlyvisible --name '^ネジ規格$' 2>/dev/null | head -n 1) || true
    [[ -n $WIN ]] && xwininfo -id "$WIN" 2>/dev/null | grep -q 'Map State: IsViewable'
}
WIN=""
wait_for 20 find_window || fatal "no window named ネジ規格 within $(neji_scaled 20) s"
timeout "$(neji_scaled 5)" xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || true
wait_for 5 test "$(xdotool getwindowfocus 2>/dev/null)" = "$WIN" || true

# Client origin on the screen.
geometry() {
    local info
    info=$(xwininfo -id "$WIN")
    CX=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    CY=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    CW=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    CH=$(awk '/^ *Height:/ {print $2}' <<<"$info")
}
geometry

# ---------------------------------------------------------------------------------------
# Input, screen and text helpers (coordinates relative to the client origin)

click() {  # X Y
    xdotool mousemove --sync $((CX + $1)) $((CY + $2)) click 1
}

# Screen and window pictures.
shot() {  # FILE: the whole screen
    $IMPORT -window root "$1"
}
window_shot() {  # SCREEN-FILE OUT-FILE: the window with its frame
    local l r t b
    IFS=', ' read -r l r t b < <(xprop -id "$WIN" -notype _NET_FRAME_EXTENTS | sed 's/.*= //') ||
        true
    l=${l:-0} r=${r:-0} t=${t:-0} b=${b:-0}
    [[ $l =~ ^[0-9]+$ && $r =~ ^[0-9]+$ && $t =~ ^[0-9]+$ && $b =~ ^[0-9]+$ ]] || l=0 r=0 t=0 b=0
    $CONVERT "$1" -crop "$((CW + l + r))x$((CH + t + b))+$((CX - l))+$((CY - t))" +repage "$2"
}

# The drawing: the two pictures are 560x410 and 559x399 at (15, 218) of the client; both are
# compared on their common 559x399.
PIC_GEOMETRY="559x399"
$CONVERT "$SOURCE_DIR/resources/bolt.jpg" -crop "$PIC_GEOMETRY+0+0" +repage "$WORK/ref-bolt.png"
$CONVERT "$SOURCE_DIR/resources/nut.jpg" -crop "$PIC_GEOMETRY+0+0" +repage "$WORK/ref-nut.png"

picture_of() {  # SCREEN-FILE OUT-FILE: the drawing's area
    $CONVERT "$1" -crop "$PIC_GEOMETRY+$((CX + 15))+$((CY + 218))" +repage "$2"
}
rmse() {  # A B: normalised root mean square difference, 0 .. 1
    local out
    out=$($COMPARE -metric RMSE "$1" "$2" null: 2>&1) || true
    sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p' <<<"$out"
}
# below A B / above A B: number comparisons; an empty A (no measurement) is neither.
below() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < float(sys.argv[2]) else 1)' "${1:-nan}" "$2"; }
above() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > float(sys.argv[2]) else 1)' "${1:-nan}" "$2"; }
# A shown drawing differs from its picture only by JPEG decoding; the two pictures differ
# from each other by far more than this.
MATCH=0.03
LAST_RMSE=""
showing() {  # bolt|nut: the drawing area shows that picture now
    shot "$WORK/now.png"
    picture_of "$WORK/now.png" "$WORK/now-pic.png"
    LAST_RMSE=$(rmse "$WORK/now-pic.png" "$WORK/ref-$1.png")
    below "$LAST_RMSE" "$MATCH"
}

# Text from outside: select all in a field, copy, read the clipboard. A marker is put on the
# clipboard first so that a copy that did not happen is not taken for one that did.
MARKER="--e2e-nothing-copied--"
put_clipboard() {  # TEXT: what the clipboard holds from now on
    stop "$CLIP_PID"
    printf '%s' "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
    CLIP_PID=$!
    wait_for 3 test "$(timeout "$(neji_scaled 2)" xclip -selection clipboard -o 2>/dev/null)" = "$1"
}
put_marker() { put_clipboard "$MARKER"; }
copy_text() {  # the text of the focused field ("" if nothing could be copied)
    local text end
    put_marker || true
    xdotool key --delay 40 ctrl+a ctrl+c
    end=$(neji_deadline 2)
    while neji_before "$end"; do
        text=$(timeout "$(neji_scaled 2)" xclip -selection clipboard -o 2>/dev/null) || text=$MARKER
        if [[ $text != "$MARKER" ]]; then
            printf '%s' "$text"
            return 0
        fi
        sleep 0.1
    done
    return 0
}
text_at() {  # X Y: the text of the field there
    click "$1" "$2"
    copy_text
}
# The three edits M, D, H: 150x32 at (328, 36), (328, 104), (328, 168).
EDITS=""
read_edits() {
    EDITS="$(text_at 403 52)|$(text_at 403 120)|$(text_at 403 184)"
}
expect_edits() {  # M D H: waits (bounded) until the edits read so
    local want="$1|$2|$3" end
    end=$(neji_deadline 6)
    while true; do
        read_edits
        [[ $EDITS == "$want" ]] && return 0
        neji_before "$end" || return 1
        sleep 0.2
    done
}

# The size box: 169x32 at (32, 140); its text field and its arrow.
COMBO_TEXT_X=92 COMBO_TEXT_Y=156
COMBO_ARROW_X=189 COMBO_ARROW_Y=156
RADIO_BOLT_X=52 RADIO_NUT_X=147 RADIO_Y=95

# ---------------------------------------------------------------------------------------
# a. Title

title=$(xprop -id "$WIN" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
if [[ $title == "ネジ規格" ]]; then
    pass "a. window title is ネジ規格"
else
    fail "a. window title is '$title', expected ネジ規格"
fi

# b. Client size

if [[ $CW == 582 && $CH == 633 ]]; then
    pass "b. client size is 582x633"
else
    fail "b. client size is ${CW}x${CH}, expected 582x633"
fi

# c. Icon: nine images of the given sizes, with transparent and opaque pixels. Wine hands the
# window manager only the window class's big and small icon, at the system's square icon
# sizes; the exe's own resources are checked with the Windows build.
ICON_SIZES="16x15 24x23 32x31 48x47 64x63 96x95 144x143 192x191 256x255"
((WINE)) && ICON_SIZES="16x16 32x32"

# The program hands its icon over right after the first frame: wait for it, bounded.
wait_for 5 bash -c '! xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -q "not found"' - "$WIN" || true
xprop -len 100000000 -id "$WIN" -notype -f _NET_WM_ICON 32c ' $0+\n' _NET_WM_ICON >"$WORK/icon.txt" 2>&1 || true
icon_result=$(python3 - "$WORK/icon.txt" $ICON_SIZES <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
values = [int(v) for v in re.findall(r"\d+", text.split(" ", 1)[1] if " " in text else "")]
sizes, transparent, opaque, i = [], 0, 0, 0
while i + 2 <= len(values):
    w, h = values[i], values[i + 1]
    pixels = values[i + 2:i + 2 + w * h]
    if w <= 0 or h <= 0 or len(pixels) != w * h:
        print(f"malformed icon data at value {i} ({w}x{h}, {len(values)} values)")
        sys.exit(1)
    sizes.append((w, h))
    transparent += sum(1 for p in pixels if p >> 24 == 0)
    opaque += sum(1 for p in pixels if p >> 24 == 255)
    i += 2 + w * h
want = sorted(tuple(int(n) for n in s.split("x")) for s in sys.argv[2:])
got = " ".join(f"{w}x{h}" for w, h in sorted(sizes))
if sorted(sizes) != want:
    print(f"sizes {got or 'none'}")
    sys.exit(1)
if not transparent or not opaque:
    print(f"{transparent} transparent and {opaque} opaque pixels")
    sys.exit(1)
print(f"{got}; {transparent} transparent, {opaque} opaque pixels")
EOF
) && icon_ok=1 || icon_ok=0
if ((icon_ok)); then
    pass "c. window icon: $icon_result"
else
    fail "c. window icon: $icon_result"
fi

# d. The focus starts on ボルト. Right arrow moves the check of a focused, checked radio
# button to the next one of its group: only with the focus on ボルト does it turn the
# drawing into the nut's. Left arrow brings ボルト back for the checks that follow.

if ! wait_for 10 showing bolt; then
    fail "d. the bolt drawing is not shown at start (difference $LAST_RMSE)"
else
    xdotool key Right
    if ! wait_for 5 showing nut; then
        fail "d. Right arrow at start did not select ナット: the focus is not on ボルト (difference $LAST_RMSE)"
    else
        xdotool key Left
        if wait_for 5 showing bolt; then
            pass "d. focus starts on ボルト (Right arrow selects ナット, Left arrow ボルト again)"
        else
            fail "d. Left arrow did not bring back ボルト (difference $LAST_RMSE)"
        fi
    fi
fi

# e. Typing a size: M, 1, 0 completes to M10×1.5 and shows its bolt dimensions.

click $COMBO_TEXT_X $COMBO_TEXT_Y
xdotool key ctrl+a
xdotool type --delay 80 "M10"
sleep 0.2
combo_text=$(copy_text)
if [[ $combo_text == "M10×1.5" ]] && expect_edits 10 16 10; then
    pass "e. typing M10 gives M10×1.5 and bolt M/D/H 10/16/10"
else
    fail "e. typing M10 gave size box '$combo_text' and M|D|H '$EDITS', expected M10×1.5 and 10|16|10"
fi
click $COMBO_TEXT_X $COMBO_TEXT_Y  # leaves the selection
sleep 0.2
shot "$WORK/bolt-screen.png"
window_shot "$WORK/bolt-screen.png" "$SHOTS/bolt.png"

# f. ナット: the drawing changes to the nut's and the dimensions to the nut's.

picture_of "$WORK/bolt-screen.png" "$WORK/bolt-pic.png"
click $RADIO_NUT_X $RADIO_Y
if wait_for 5 showing nut; then
    nut_match=$LAST_RMSE
    shot "$WORK/nut-screen.png"
    window_shot "$WORK/nut-screen.png" "$SHOTS/nut.png"
    picture_of "$WORK/nut-screen.png" "$WORK/nut-pic.png"
    change=$(rmse "$WORK/bolt-pic.png" "$WORK/nut-pic.png")
    if above "$change" 0.1 &&
        expect_edits 10 17 8; then
        pass "f. ナット shows the nut drawing (difference to the bolt's $change, to the picture $nut_match) and M/D/H 10/17/8"
    else
        fail "f. after ナット: drawing difference $change, M|D|H '$EDITS', expected 10|17|8"
    fi
else
    shot "$WORK/nut-screen.png"
    window_shot "$WORK/nut-screen.png" "$SHOTS/nut.png"
    fail "f. clicking ナット did not show the nut drawing (difference $LAST_RMSE)"
fi

# g. Choosing from the list: the arrow opens it over the drawing, Home and Return choose
# its first entry, M3×0.5.

shot "$WORK/closed.png"
$CONVERT "$WORK/closed.png" -crop "169x200+$((CX + 32))+$((CY + 172))" +repage "$WORK/below-closed.png"
list_open() {
    shot "$WORK/list-screen.png"
    $CONVERT "$WORK/list-screen.png" -crop "169x200+$((CX + 32))+$((CY + 172))" +repage \
        "$WORK/below-now.png"
    above "$(rmse "$WORK/below-closed.png" "$WORK/below-now.png")" 0.1
}
list_closed() { ! list_open; }
click $COMBO_ARROW_X $COMBO_ARROW_Y
if wait_for 5 list_open; then
    sleep 0.3  # the list may still be scrolling to the current entry
    shot "$WORK/list-screen.png"
    window_shot "$WORK/list-screen.png" "$SHOTS/list.png"
    if ((WINE)); then
        # Windows' open list starts at the chosen entry, and Home there moves the edit's
        # caret: Up goes back to the first entry, which is then clicked.
        xdotool key --delay 80 Up Up Up Up Up
        sleep 0.3
        click $COMBO_TEXT_X $((COMBO_ARROW_Y + 16 + 16))
    else
        xdotool key --delay 80 Home Return
    fi
    if ! wait_for 5 list_closed; then
        fail "g. the list did not close on Return"
    else
        click $COMBO_TEXT_X $COMBO_TEXT_Y
        combo_text=$(copy_text)
        if [[ $combo_text == "M3×0.5" ]] && expect_edits 3 5.5 2.4; then
            click $RADIO_BOLT_X $RADIO_Y
            if wait_for 5 showing bolt && expect_edits 3 5.5 3; then
                pass "g. M3×0.5 from the list: nut 3/5.5/2.4, bolt 3/5.5/3"
            else
                fail "g. M3×0.5 from the list, then ボルト: M|D|H '$EDITS', expected 3|5.5|3 (drawing difference $LAST_RMSE)"
            fi
        else
            fail "g. from the list: size box '$combo_text', M|D|H '$EDITS', expected M3×0.5 and 3|5.5|2.4"
        fi
    fi
else
    fail "g. clicking the size box's arrow did not open its list"
fi

# h. Undo in the size box: with the bolt, its text selected, M8 typed, the text selected again
# and M30 pasted from the clipboard, Ctrl+Z brings back M8×1.25 and the edits 8, 13, 8.

click $COMBO_TEXT_X $COMBO_TEXT_Y
xdotool key ctrl+a
xdotool type --delay 80 "M8"
if ! expect_edits 8 13 8; then
    fail "h. typing M8 gave M|D|H '$EDITS', expected 8|13|8"
else
    # Under wine, xclip's text is not always read back within the wait, though wine pastes
    # it: what the paste gives is what is checked.
    put_clipboard "M30" || true
    click $COMBO_TEXT_X $COMBO_TEXT_Y
    xdotool key --delay 80 ctrl+a ctrl+v
    if ! expect_edits 30 45 30; then
        fail "h. pasting M30 over the selected text gave M|D|H '$EDITS', expected 30|45|30"
    else
        click $COMBO_TEXT_X $COMBO_TEXT_Y
        xdotool key ctrl+z
        sleep 0.2
        combo_text=$(copy_text)
        if [[ $combo_text == "M8×1.25" ]] && expect_edits 8 13 8; then
            pass "h. Ctrl+Z after pasting M30 over M8×1.25 gives M8×1.25 and M/D/H 8/13/8 again"
        else
            fail "h. Ctrl+Z after the paste: size box '$combo_text', M|D|H '$EDITS', expected M8×1.25 and 8|13|8"
        fi
    fi
fi

# i. Closing the window ends the program with exit status 0.

# expect_end CHECK WHAT: after WHAT, the program ends within 10 s with exit status 0.
expect_end() {
    local status=0
    if ! wait_for 10 bash -c "! kill -0 $APP_PID 2>/dev/null"; then
        fail "$1. the program still runs $(neji_scaled 10) s after this: $2"
        return
    fi
    wait "$APP_PID" || status=$?
    APP_PID=""
    if ((status == 0)); then
        pass "$1. $2 ends the program with exit status 0"
    else
        fail "$1. $2 ended the program with exit status $status"
    fi
}

stop "$CLIP_PID"
CLIP_PID=""
wmctrl -i -c "$WIN" || true
expect_end i "closing the window"

# j. Its window destroyed by another client, the program ends as if the window had been
# closed, with exit status 0. (Under wine the X window is wine's, not the program's.)

((WINE)) && { summary; exit $?; }
start_program
WIN=""
if wait_for 20 find_window; then
    xdotool windowclose "$WIN" || true
    expect_end j "the window destroyed by another client"
else
    fail "j. the program started again showed no window within $(neji_scaled 20) s"
fi

summary
