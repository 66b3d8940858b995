#!/usr/bin/env bash
# Times exec -> first painted frame -> exit for the Windows program and the bare Win32
# baseline under wine64, alternating the two run by run (bench/startup_alternating.sh), in
# one wine prefix on a virtual display with a window manager (tests/windows/wine-env.sh). The
# wine server is kept running between the runs, as it is on a desktop where wine is in use.
# A second alternating series reports the CPU time (user + system) of each run, which a
# shared, busy machine disturbs less than the wall-clock time.
# NEJI_STARTUP_DPI=192 runs both at that screen DPI (wine's LogPixels), on a screen that holds
# the scaled window.
# Usage: bench/win32/startup_wine.sh PROGRAM.exe BASELINE.exe [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${NEJI_WINE_ENV:-} != 1 ]]; then
  screen=()
  [[ -n ${NEJI_STARTUP_DPI:-} ]] && screen=(--screen 1600x1400)
  exec bash "$here/../../tests/windows/wine-env.sh" --wm "${screen[@]}" --timeout 1200 --shell bash "$0" "$@"
fi
if [[ -n ${NEJI_STARTUP_DPI:-} ]]; then
  "$NEJI_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$NEJI_STARTUP_DPI" /f >/dev/null 2>&1
fi
program=$(realpath "$1") baseline=$(realpath "$2") runs=${3:-15}
work=$(mktemp -d "${TMPDIR:-/tmp}/neji-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$NEJI_WINESERVER" -p 2>/dev/null || true  # the server left running by the prefix's set-up stays
for name in program baseline; do
  printf '#!/bin/sh\nexec "%s" "%s"\n' "$NEJI_WINE" "${!name}" >"$work/$name"
  chmod +x "$work/$name"
done
bash "$here/../startup_alternating.sh" "$work/program" "$work/baseline" "$runs"
NEJI_STARTUP_MEASURE=cpu bash "$here/../startup_alternating.sh" "$work/program" "$work/baseline" "$runs"
