#!/usr/bin/env bash
# How the Windows program starts, one case a row:
#   --version, --help   the answer on the output the program was given (a pipe, a console),
#                no window, status 0; the first of the two counts; with no output at all
#                the same text in a message box;
#   no display   no window can be made (no X display under wine): the error box cannot be
#                shown either, so its title and text go to stderr, and the exit status is 1;
#   /max, /min   started maximised or minimised (`start /max`, as a shortcut set so does):
#                the window first shows so, as the window manager sees it (_NET_WM_STATE);
#   plain        started as usual: neither.
#   test_start.sh PROGRAM.exe VERSION   (inside tests/windows/wine-env.sh --wm, which sets
#                                        NEJI_WINE; VERSION is the project's)
set -euo pipefail
exe=$(realpath "$1")
version=${2:?usage: test_start.sh PROGRAM.exe VERSION}
[[ -n ${NEJI_WINE:-} && -n ${DISPLAY:-} ]] || { echo "test_start.sh: run inside tests/windows/wine-env.sh --wm" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# Every limit below is a number of seconds times the tests' time factor.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/time-scale.sh"

# The program's window as the window manager manages it (a window of that name it does not
# manage, or not yet, would have no state to read and could not be closed through it).
managed_window() { wmctrl -l 2>/dev/null | awk '/ネジ規格/ {print $1; exit}'; }

# Closes the program's window as a user would, again until the window manager has none left
# (a close sent before the window is managed reaches nobody), and waits for the program to end.
close_program() {
  local end
  end=$(neji_deadline 10)
  while neji_before "$end"; do
    [[ -z $(managed_window) ]] && break
    wmctrl -c 'ネジ規格' 2>/dev/null || true
    sleep 0.1
  done
  if ! timeout "$(neji_scaled 60)" "$NEJI_WINESERVER" -w 2>/dev/null; then
    echo "FAIL $1: the program has not ended $(neji_scaled 60) s after its window was closed" >&2
    "$NEJI_WINESERVER" -k 2>/dev/null || true
    failed=1
  fi
}

# --help and --version: the answer, its exit status, and no window.
help='Usage: NejiKikaku [--help | --version]
Shows the dimensions M, D and H of metric bolts and hexagon nuts, M3 to M64,
beside a drawing of the part, in a window of its own.

  --help     print this help and exit
  --version  print the version and exit

Any other argument is ignored.'
# answer NAME WANT COMMAND...: COMMAND's standard output, less CRs (a console adds one more
# on the terminal) and the console's escape sequences, must be WANT, its status 0, and no
# window may be left.
answer() {
  local name=$1 want=$2 status=0 got
  shift 2
  timeout "$(neji_scaled 60)" "$@" >"$work/out" 2>"$work/err" || status=$?
  got=$(sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$work/out")
  if [[ $status -ne 0 || $got != "$want" || -n $(managed_window) ]]; then
    echo "FAIL $name: status $status (want 0), window '$(managed_window)', output:" >&2
    printf '%s\n' "$got" | head -n 12 >&2
    close_program "$name"
    failed=1
  else
    echo "$name: the answer, status 0, no window"
  fi
}
answer "--version to a pipe" "NejiKikaku $version" "$NEJI_WINE" "$exe" --version
answer "--help to a pipe" "$help" "$NEJI_WINE" "$exe" --help
answer "the first of --version and --help counts" "NejiKikaku $version" "$NEJI_WINE" "$exe" -x --version --help
# A terminal: wine gives the program a console of its own on it.
answer "--version on a terminal (a console)" "NejiKikaku $version" script -qec "'$NEJI_WINE' '$exe' --version" /dev/null
status=0
timeout "$(neji_scaled 60)" "$NEJI_WINE" "$exe" --version >&- 2>/dev/null || status=$?
if [[ $status -ne 1 || -n $(managed_window) ]]; then
  echo "FAIL --version to a closed output: status $status (want 1), window '$(managed_window)'" >&2
  close_program "--version to a closed output"
  failed=1
else
  echo "--version to a closed output: status 1, no window"
fi
# No output and no console to attach to (started through `start`, as from a shortcut): the
# answer comes in a message box, laid out for it (CommandLineBoxText). (A closed output is an
# output that cannot be written: status 1.)
"$NEJI_WINE" start /wait /unix "$exe" --help >/dev/null 2>&1 &
box_pid=$!
box=""
end=$(neji_deadline 30)
while neji_before "$end"; do
  box=$(wmctrl -l 2>/dev/null | awk '/ネジ規格/ {print $1; exit}')
  [[ -n $box ]] && break
  sleep 0.1
done
status=0
if [[ -n $box ]]; then
  xdotool windowactivate --sync "$box" key Return 2>/dev/null || true
  timeout "$(neji_scaled 30)" tail --pid="$box_pid" -f /dev/null || true
  wait "$box_pid" || status=$?
fi
if [[ -z $box || $status -ne 0 ]]; then
  echo "FAIL --help with no output: box '${box:-none}', status $status (want a box ネジ規格, then 0)" >&2
  kill "$box_pid" 2>/dev/null || true
  close_program "--help with no output"
  failed=1
else
  echo "--help with no output: a box ネジ規格, closed with Return, status 0"
fi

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
  end=$(neji_deadline 40)
  while neji_before "$end"; do
    id=$(managed_window)
    [[ -n $id ]] && break
    sleep 0.1
  done
  state=""
  if [[ -n $id ]]; then
    # The window manager settles the state shortly after the window maps.
    end=$(neji_deadline 3)
    while neji_before "$end"; do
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
env -u DISPLAY timeout "$(neji_scaled 60)" "$NEJI_WINE" "$exe" 2>"$work/err" >/dev/null || status=$?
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
