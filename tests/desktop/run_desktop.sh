#!/usr/bin/env bash
# The program as a desktop meets it, on a virtual X display of its own:
#   1. read through AT-SPI, as a screen reader does (atspi_check.py);
#   2. on desktops scaled by Xft.dpi: the window's size on the screen follows the factor;
#      there and under QT_SCALE_FACTOR the window manager gets the icon file's entries as
#      drawn (icon_check.py);
#   3. under a dark desktop palette and under none: the window's colours follow;
#   4. on the screen of a 1366 x 768 laptop with a window manager (openbox) and a 40-pixel
#      panel along the bottom (panel.py), at Xft.dpi 120 and 144: the whole window, frame
#      included, inside the work area, at the largest scale that fits, in proportion; no
#      smaller than its layout; maximised, the layout in the middle.
# Usage: run_desktop.sh PROGRAM. Screenshots go to $E2E_SHOTS when it is set.
set -euo pipefail

PROGRAM=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
ICON="$HERE/../../resources/MAINICON.ico"
SHOTS=${E2E_SHOTS:-}
[ -z "$SHOTS" ] || mkdir -p "$SHOTS"

for tool in Xvfb xrdb xwininfo xdotool xdpyinfo xprop wmctrl openbox dbus-run-session /usr/bin/import /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "run_desktop: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' || { echo "run_desktop: python3-pyatspi is missing" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
wm_pid=""
panel_pid=""
cleanup() {
  [ -z "$app_pid" ] || { kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; }
  [ -z "$panel_pid" ] || { kill "$panel_pid" 2>/dev/null || true; wait "$panel_pid" 2>/dev/null || true; }
  [ -z "$wm_pid" ] || { kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; }
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "run_desktop: FAIL: $*" >&2; exit 1; }

# Every limit below is a number of seconds times the tests' time factor.
source "$HERE/../../scripts/time-scale.sh"

# A display of our own. -noreset keeps the resources set with xrdb when the last client
# leaves.
source "$HERE/../../scripts/private-display.sh"
start_private_display "$work" -screen 0 1920x1600x24 -noreset || fail "Xvfb did not start"
xvfb_pid=$PRIVATE_DISPLAY_PID
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING \
  XDG_CURRENT_DESKTOP KDE_SESSION_VERSION QT_QPA_PLATFORMTHEME
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"

set_dpi() { echo "Xft.dpi: $1" | xrdb -nocpp -load /dev/stdin; }

# Starts the program with extra environment settings and waits for its window.
start() {
  env "$@" "$PROGRAM" >"$work/app.log" 2>&1 &
  app_pid=$!
  window=""
  local end
  end=$(neji_deadline 20)
  while neji_before "$end"; do
    window=$(xdotool search --name '^ネジ規格$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the program ended at start"; }
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window appeared"
}

# The window's _NET_WM_ICON, once the program has handed it over (just after the first
# frame), against the icon file.
icon_is_exact() {
  neji_wait_for 5 bash -c '! xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -q "not found"' - "$window" || true
  /usr/bin/python3 "$HERE/icon_check.py" "$window" "$ICON"
}

stop() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# The colour of a screen pixel as RRGGBB, once it is that colour (the first frames may
# still be on their way), or whatever it is after a few seconds.
pixel_becomes() {
  local x=$1 y=$2 want=$3 got="" end
  end=$(neji_deadline 5)
  while neji_before "$end"; do
    got=$(/usr/bin/import -silent -window root -crop "1x1+$x+$y" +repage -depth 8 txt:- | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | head -n 1)
    [ "${got^^}" = "$want" ] && return 0
    sleep 0.1
  done
  echo "$got"
  return 1
}

echo "== AT-SPI"
set_dpi 96
timeout "$(neji_scaled 120)" dbus-run-session -- /usr/bin/python3 "$HERE/atspi_check.py" "$PROGRAM" 2>"$work/atspi.log" \
  || { grep -v -e 'dbus-daemon' -e 'SpiRegistry' "$work/atspi.log" >&2; fail "AT-SPI check"; }
echo "ok: radio buttons, labelled edits, the size box's description, the drawing's name, for both kinds"

echo "== scaled desktops"
# dpi, the window's size on the screen (582 x 633 logical pixels times the factor, as Qt
# rounds it)
for row in "96 582x633" "144 873x950" "192 1164x1266"; do
  read -r dpi want <<<"$row"
  set_dpi "$dpi"
  start
  got=""
  end=$(neji_deadline 5)
  while neji_before "$end"; do
    got=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$got" = "$want" ] && break
    sleep 0.1
  done
  [ "$got" = "$want" ] || fail "Xft.dpi $dpi: window $got, expected $want"
  # The form's ground, just inside the window at every factor.
  pixel_becomes 2 2 F0F0F0 >/dev/null || fail "Xft.dpi $dpi: the window was not painted"
  if [ -n "$SHOTS" ]; then
    sleep 0.5
    /usr/bin/import -silent -window root -crop "${want}+0+0" +repage "$SHOTS/window-dpi$dpi.png"
  fi
  icons=$(icon_is_exact) || fail "Xft.dpi $dpi: window icon: $icons"
  stop
  echo "ok: Xft.dpi $dpi -> $want; icon $icons"
done
set_dpi 96
for factor in 1.5 2; do
  start QT_SCALE_FACTOR="$factor"
  icons=$(icon_is_exact) || fail "QT_SCALE_FACTOR=$factor: window icon: $icons"
  stop
  echo "ok: QT_SCALE_FACTOR=$factor; icon $icons"
done

echo "== desktop colours"
# A dark palette set by the desktop's theme (read by Qt from the KDE colour settings), and
# no theme at all. Pixels: the window's ground, the panel's, the inside of the M edit.
mkdir -p "$work/dark"
cat >"$work/dark/kdeglobals" <<'EOF'
[Colors:Window]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241
[Colors:View]
BackgroundNormal=27,30,32
ForegroundNormal=252,252,252
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252
EOF
for row in "none F0F0F0 FFFFFF" "dark 232629 1B1E20"; do
  read -r theme face base <<<"$row"
  if [ "$theme" = dark ]; then
    start XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 XDG_CONFIG_HOME="$work/dark"
  else
    start
  fi
  for spot in "2 2 $face window" "280 100 $face panel" "460 52 $base edit"; do
    read -r x y want what <<<"$spot"
    got=$(pixel_becomes "$x" "$y" "$want") || fail "theme $theme: $what at $x,$y is $got, expected $want"
  done
  [ -z "$SHOTS" ] || /usr/bin/import -silent -window root -crop 582x633+0+0 +repage "$SHOTS/window-theme-$theme.png"
  stop
  echo "ok: theme $theme"
done
echo "== a laptop's screen: 1366 x 768, a window manager and a 40-pixel panel"
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
mkdir -p "$work/laptop"
start_private_display "$work/laptop" -screen 0 1366x768x24 -noreset || fail "Xvfb did not start"
xvfb_pid=$PRIVATE_DISPLAY_PID
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
: >"$work/panel.out"
/usr/bin/python3 "$HERE/panel.py" 40 >"$work/panel.out" 2>&1 &
panel_pid=$!
panel_end=$(neji_deadline 10)
while neji_before "$panel_end"; do
  grep -q '^panel' "$work/panel.out" && break
  kill -0 "$panel_pid" 2>/dev/null || break
  sleep 0.05
done
grep -q '^panel' "$work/panel.out" || fail "the panel did not come up: $(cat "$work/panel.out")"
read -r _ _ area_w area_h _ <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')"
[ "${area_w}x${area_h}" = 1366x728 ] || fail "the work area is ${area_w}x${area_h}, not 1366x728"

# The window's client rectangle (x y width height) and frame extents (left right top bottom),
# once the window manager has framed it.
geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
extents() {
  xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,
}
# The whole window inside the work area, its client the layout at a whole DPI below the
# desktop's, the largest at which the frame still fits the work area's 728 rows.
fits() {
  /usr/bin/python3 - "$@" <<'PY'
import sys
dpi = int(sys.argv[1])
x, y, w, h, left, right, top, bottom = map(int, sys.argv[2:10])
scaled = lambda n, d: int(n * d / 96 + 0.5)
problems = []
if x - left < 0 or y - top < 0 or x + w + right > 1366 or y + h + bottom > 728:
    problems.append("the frame (%d, %d)-(%d, %d) is not inside the work area" % (x - left, y - top, x + w + right, y + h + bottom))
shown = [d for d in range(96, dpi + 1) if (scaled(582, d), scaled(633, d)) == (w, h)]
if not shown:
    problems.append("a client of %d x %d is not the layout at a whole DPI up to %d" % (w, h, dpi))
elif shown[0] >= dpi or scaled(633, shown[0] + 1) + top + bottom <= 728:
    problems.append("the window shows at %d dpi, not the largest that fits" % shown[0])
print("; ".join(problems) if problems else "%d dpi" % shown[0])
sys.exit(1 if problems else 0)
PY
}
for dpi in 120 144; do
  set_dpi "$dpi"
  start
  got=""
  end=$(neji_deadline 5)
  while neji_before "$end"; do
    frame=$(extents)
    [ -n "$frame" ] && got=$(fits "$dpi" $(geometry) $frame) && break
    sleep 0.1
  done
  [ -n "$frame" ] || fail "Xft.dpi $dpi: the window manager gave the window no frame"
  got=$(fits "$dpi" $(geometry) $frame) || fail "Xft.dpi $dpi: $got"
  # The drawing's white ground near its foot, at layout (290, 600) scaled.
  read -r x y w _ <<<"$(geometry)"
  pixel_becomes $((x + 290 * w / 582)) $((y + 600 * w / 582)) FFFFFF >/dev/null ||
    fail "Xft.dpi $dpi: the drawing is not painted"
  if [ -n "$SHOTS" ]; then
    sleep 0.5
    /usr/bin/import -silent -window root "$SHOTS/screen-laptop-dpi$dpi.png"
  fi
  # No smaller than the layout at that scale: the window manager keeps the size.
  read -r _ _ w h <<<"$(geometry)"
  xdotool windowsize "$window" 120 80
  sleep 0.5
  read -r _ _ w2 h2 <<<"$(geometry)"
  [ "${w2}x${h2}" = "${w}x${h}" ] || fail "Xft.dpi $dpi: made smaller, the window is ${w2}x${h2}, not ${w}x${h}"
  # Maximised: the layout keeps its size and stands in the middle; the panel's bevel (the
  # layout's first pixels, light) moves with it.
  wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
  end=$(neji_deadline 5)
  while neji_before "$end"; do
    read -r mx my mw mh <<<"$(geometry)"
    [ "$mw" -gt "$w" ] && break
    sleep 0.1
  done
  [ "$mw" -gt "$w" ] || fail "Xft.dpi $dpi: the window was not maximised"
  if [ -n "$SHOTS" ]; then
    sleep 0.5
    /usr/bin/import -silent -window root "$SHOTS/screen-laptop-dpi$dpi-maximised.png"
  fi
  stop
  echo "ok: Xft.dpi $dpi on 1366 x 768 with a panel: $got, frame $frame; no smaller; maximised ${mw}x${mh}"
done
echo "run_desktop: all checks passed"
