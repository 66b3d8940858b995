#!/usr/bin/env bash
# How the Windows program starts, one case a row:
#   no display   no window can be made (no X display under wine): the error box cannot be
#                shown either, so its title and text go to stderr, and the exit status is 1;
#   /max, /min   started maximised or minimised (`start /max`, as a shortcut set so does):
#                the window first shows so, as the window manager sees it (_NET_WM_STATE);
#   plain        started as usual: neither.
#   test_start.sh PROGRAM.exe      (inside tests/windows/wine-env.sh --wm, which sets NEJI_WINE)
set -euo pipefail
exe=$(realpath "$1")
[[ -n ${NEJI_WINE:-} && -n ${DISPLAY:-} ]] || { echo "test_start.sh: run inside tests/windows/wine-env.sh --wm" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The program's window as the window manager manages it (a window of that name it does not
# manage, or not yet, would have no state to read and could not be closed through it).
managed_window() { wmctrl -l 2>/dev/null | awk '/ネジ規格/ {print $1; exit}'; }

# Closes the program's window as a user would, again until the window manager has none left
# (a close sent before the window is managed reaches nobody), and waits for the program to end.
close_program() {
  for _ in $(seq 100); do
    [[ -z $(managed_window) ]] && break
    wmctrl -c 'ネジ規格' 2>/dev/null || true
    sleep 0.1
  done
  if ! timeout 60 "$NEJI_WINESERVER" -w 2>/dev/null; then
    echo "FAIL $1: the program has not ended a minute after its window was closed" >&2
    "$NEJI_WINESERVER" -k 2>/dev/null || true
    failed=1
  fi
}

# The window's state after a start with each show command: "name|start option|state atoms".
cases=(
  "maximised|/max|_NET_WM_STATE_MAXIMIZED_VERT, _NET_WM_STATE_MAXIMIZED_HORZ"
  "minimised|/min|_NET_WM_STATE_HIDDEN"
  "plain||"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name option want <<<"$row"
  "$NEJI_WINE" start $option /unix "$exe" >"$work/start.log" 2>&1 &
  id=""
  for _ in $(seq 400); do
    id=$(managed_window)
    [[ -n $id ]] && break
    sleep 0.1
  done
  state=""
  if [[ -n $id ]]; then
    # The window manager settles the state shortly after the window maps.
    for _ in $(seq 30); do
      state=$(xprop -id "$id" _NET_WM_STATE 2>/dev/null | sed -n 's/^_NET_WM_STATE(ATOM) = //p')
      [[ $state == "$want" ]] && break
      sleep 0.1
    done
  fi
  if [[ -z $id || $state != "$want" ]]; then
    echo "FAIL $name: window '${id:-none}', state '$state' (want '$want')" >&2
    grep -v fixme "$work/start.log" | head -n 20 >&2 || true
    failed=1
  else
    echo "$name: state '$state'"
  fi
  close_program "$name"
done
# No display, last, so that the starts above meet the session as a user's start would.
status=0
env -u DISPLAY timeout 60 "$NEJI_WINE" "$exe" 2>"$work/err" >/dev/null || status=$?
# wine's own complaints about the missing display are not the program's; the C runtime
# ends the line with CR LF.
message=$(tr -d '\r' <"$work/err" | grep -a '^Nejikikaku: ' || true)
expected='Nejikikaku: A window of the program could not be created.'
if [[ $status -ne 1 || $message != "$expected" ]]; then
  echo "FAIL no display: status $status (want 1), stderr line '$message' (want '$expected')" >&2
  sed -n '1,20p' "$work/err" >&2
  failed=1
else
  echo "no display: status 1, '$message' on stderr"
fi

exit $failed
