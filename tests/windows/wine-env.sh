#!/usr/bin/env bash
# Runs Windows programs under wine64 in a throw-away environment: a new wine prefix (with
# "Tahoma" replaced by "Noto Sans CJK JP", so that Japanese text has a font) and a virtual X
# display of its own; everything is removed again at the end.
#
#   wine-env.sh [--wm] [--timeout SECONDS] -- PROGRAM.exe [ARGS...]
#       runs one program and exits with its exit code;
#   wine-env.sh [--wm] [--timeout SECONDS] --shell COMMAND [ARGS...]
#       runs COMMAND (for example ctest) with the environment below, so that many programs
#       share one prefix (making a prefix takes about 8 s); exits with COMMAND's exit code.
#
#   --wm        also start openbox on the display (for tests that need a window manager)
#   --panel H   also a panel H pixels high along the bottom of the screen, which the window
#               manager (--wm) takes out of the work area as a taskbar (tests/desktop/panel.py);
#               started before wine, which reads the work area when its prefix starts
#   --timeout   ends the program or COMMAND after SECONDS (default 600) times the tests' time
#               factor (scripts/time-scale.sh, which sets NEJI_TIME_SCALE); exit code 124 then
#   --screen    the virtual screen's size, WIDTHxHEIGHT (default 1280x1024)
#
# Inside the environment these are set: WINEPREFIX, DISPLAY, NEJI_WINE (the wine64 binary,
# which Debian keeps outside PATH), NEJI_WINESERVER, NEJI_WINE_ENV=1, NEJI_TIME_SCALE. Called again from
# inside (ctest running `wine-env.sh -- test.exe`), it uses the environment it finds instead
# of making another one.
#
# Needs: wine, wine64, xvfb, openbox (for --wm), fonts-noto-cjk (scripts/setup.sh installs them).
set -euo pipefail

wm=0
panel=0
timeout_s=600
screen=1280x1024
mode=""
while (($#)); do
  case "$1" in
    --wm) wm=1; shift ;;
    --panel) panel=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --) mode=run; shift; break ;;
    --shell) mode=shell; shift; break ;;
    *) echo "wine-env.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [[ -z $mode || $# -eq 0 ]]; then
  sed -n '2,25p' "$0" >&2
  exit 2
fi
[[ $timeout_s =~ ^[0-9]+$ ]] || { echo "wine-env.sh: --timeout takes whole seconds, not '$timeout_s'" >&2; exit 2; }
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/time-scale.sh"

find_wine_binary() {  # name: wine64 or wineserver
  local name=$1 path
  for path in "$(command -v "$name" 2>/dev/null || true)" "/usr/lib/wine/$name" \
              "$(dpkg -L wine64 2>/dev/null | grep -m1 "/$name\$" || true)"; do
    [[ -n $path && -x $path ]] && { echo "$path"; return 0; }
  done
  return 1
}

run_inside() {
  if [[ $mode == run ]]; then
    timeout -k 10 "$(neji_scaled "$timeout_s")" "$NEJI_WINE" "$@"
  else
    timeout -k 10 "$(neji_scaled "$timeout_s")" "$@"
  fi
}

# Already inside an environment: reuse it.
if [[ ${NEJI_WINE_ENV:-} == 1 && -n ${WINEPREFIX:-} && -n ${NEJI_WINE:-} ]]; then
  run_inside "$@"
  exit $?
fi

NEJI_WINE=$(find_wine_binary wine64) || { echo "wine-env.sh: wine64 is not installed (package wine64)" >&2; exit 2; }
NEJI_WINESERVER=$(find_wine_binary wineserver64 || find_wine_binary wineserver) ||
  { echo "wine-env.sh: wineserver is not installed (package wine64)" >&2; exit 2; }
export NEJI_WINE NEJI_WINESERVER

work=$(mktemp -d "${TMPDIR:-/tmp}/neji-wine.XXXXXX")
xvfb_pid=""
wm_pid=""
panel_pid=""
cleanup() {
  local rc=$?
  set +e
  if [[ -n ${WINEPREFIX:-} ]]; then
    WINEPREFIX=$WINEPREFIX "$NEJI_WINESERVER" -k 2>/dev/null
    # wineserver -k returns before the server has gone; wait for it so that the prefix can go.
    WINEPREFIX=$WINEPREFIX timeout "$(neji_scaled 10)" "$NEJI_WINESERVER" -w 2>/dev/null
  fi
  [[ -n $panel_pid ]] && kill "$panel_pid" 2>/dev/null && wait "$panel_pid" 2>/dev/null
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A display of its own.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/private-display.sh"
start_private_display "$work" -screen 0 "${screen}x24" || { echo "wine-env.sh: no virtual display" >&2; exit 2; }
xvfb_pid=$PRIVATE_DISPLAY_PID

if ((wm)); then
  command -v openbox >/dev/null || { echo "wine-env.sh: openbox is not installed" >&2; exit 2; }
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
fi
if ((panel > 0)); then
  ((wm)) || { echo "wine-env.sh: --panel needs --wm" >&2; exit 2; }
  : >"$work/panel.out"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../desktop/panel.py" "$panel" >"$work/panel.out" 2>&1 &
  panel_pid=$!
  panel_end=$(neji_deadline 10)
  while neji_before "$panel_end"; do
    grep -q '^panel' "$work/panel.out" && break
    kill -0 "$panel_pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -q '^panel' "$work/panel.out" || { cat "$work/panel.out" >&2; echo "wine-env.sh: the panel did not come up" >&2; exit 2; }
fi

export WINEPREFIX="$work/prefix"
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Mono or Gecko while the prefix is made; nothing here needs them.
WINEDLLOVERRIDES="mscoree,mshtml=" timeout "$(neji_scaled 120)" "$NEJI_WINE" wineboot -i >"$work/wineboot.log" 2>&1 ||
  { cat "$work/wineboot.log" >&2; echo "wine-env.sh: wineboot failed" >&2; exit 2; }
timeout "$(neji_scaled 60)" "$NEJI_WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /t REG_SZ \
  /d 'Noto Sans CJK JP' /f >"$work/reg.log" 2>&1 ||
  { cat "$work/reg.log" >&2; echo "wine-env.sh: the font replacement could not be set" >&2; exit 2; }
export NEJI_WINE_ENV=1

set +e
run_inside "$@"
status=$?
set -e
exit "$status"
