#!/usr/bin/env bash
# The Windows program started where no window can be made (no X display under wine): the
# error box cannot be shown either, so its title and text go to stderr, and the exit status is 1.
#   test_no_display.sh PROGRAM.exe      (inside tests/windows/wine-env.sh, which sets NEJI_WINE)
set -euo pipefail
exe=$1
[[ -n ${NEJI_WINE:-} ]] || { echo "test_no_display.sh: run inside tests/windows/wine-env.sh" >&2; exit 2; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT
status=0
env -u DISPLAY timeout 60 "$NEJI_WINE" "$exe" 2>"$err" >/dev/null || status=$?
# wine's own complaints about the missing display are not the program's; the C runtime
# ends the line with CR LF.
message=$(tr -d '\r' <"$err" | grep -a '^Nejikikaku: ' || true)
expected='Nejikikaku: A window of the program could not be created.'
if [[ $status -ne 1 || $message != "$expected" ]]; then
  echo "FAIL: status $status (want 1), stderr line '$message' (want '$expected')" >&2
  sed -n '1,20p' "$err" >&2
  exit 1
fi
echo "no display: status 1, '$message' on stderr"
