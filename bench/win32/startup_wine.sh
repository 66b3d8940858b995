#!/usr/bin/env bash
# Times exec -> first painted frame -> exit for the Windows program and the bare Win32
# baseline under wine64, alternating the two run by run (bench/startup_alternating.sh), in
# one wine prefix on a virtual display with a window manager (tests/win32/wine-env.sh). The
# wine server is kept running between the runs, as it is on a desktop where wine is in use.
# A second alternating series reports the CPU time (user + system) of each run, which a
# shared, busy machine disturbs less than the wall-clock time.
# Usage: bench/win32/startup_wine.sh PROGRAM.exe BASELINE.exe [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${NEJI_WINE_ENV:-} != 1 ]]; then
  exec bash "$here/../../tests/win32/wine-env.sh" --wm --timeout 1200 --shell bash "$0" "$@"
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

export NEJI_EXIT_AFTER_FIRST_FRAME=1
cpu() {  # COMMAND: its user + system time in ms
  local t
  t=$( { TIMEFORMAT='%U %S'; time "$1" >/dev/null 2>&1; } 2>&1 )
  awk '{printf "%d\n", ($1 + $2) * 1000}' <<<"$t"
}
ours=() base=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    ours+=("$(cpu "$work/program")")
    base+=("$(cpu "$work/baseline")")
  else
    base+=("$(cpu "$work/baseline")")
    ours+=("$(cpu "$work/program")")
  fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
awk -v o="$(median "${ours[@]}")" -v b="$(median "${base[@]}")" 'BEGIN {
  printf "CPU time, program median:  %d ms\nCPU time, baseline median: %d ms\nCPU ratio: %.3f\n", o, b, o/b }'
