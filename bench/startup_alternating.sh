#!/usr/bin/env bash
# Times exec -> first painted frame -> exit for the program and the baseline, alternating
# the two run by run so that both see the same machine load, and prints the medians and
# their ratio. The pairs alternate in order too (program first, then baseline first), so that
# neither always starts while the other's exit is still being cleaned up after.
# Usage: bench/startup_alternating.sh PROGRAM BASELINE [RUNS]
# With NEJI_STARTUP_MEASURE=cpu each run's CPU time (user + system) is taken instead of the
# wall-clock time (no warm-up then: it follows a wall-clock series).
# Needs a display (DISPLAY) or QT_QPA_PLATFORM=offscreen.
set -euo pipefail
program=$1 baseline=$2 runs=${3:-15}
measure=${NEJI_STARTUP_MEASURE:-wall}
export NEJI_EXIT_AFTER_FIRST_FRAME=1
ours=() base=()
# COMMAND: its time in microseconds, wall clock or CPU.
if [[ $measure == cpu ]]; then
  us() {
    local t
    t=$( { TIMEFORMAT='%U %S'; time "$1" >/dev/null 2>&1; } 2>&1 )
    awk '{printf "%d\n", ($1 + $2) * 1000000}' <<<"$t"
  }
  label="CPU time, " ratio="CPU ratio"
else
  us() { local t0 t1; t0=$(date +%s%N); "$1" >/dev/null 2>&1; t1=$(date +%s%N); echo $(((t1 - t0) / 1000)); }
  label="" ratio="ratio"
  for _ in 1 2 3; do us "$program" >/dev/null; us "$baseline" >/dev/null; done  # warm-up
fi
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    ours+=("$(us "$program")")
    base+=("$(us "$baseline")")
  else
    base+=("$(us "$baseline")")
    ours+=("$(us "$program")")
  fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
mo=$(median "${ours[@]}") mb=$(median "${base[@]}")
[[ $measure == cpu ]] || echo "runs each: $runs (alternating)"
awk -v o="$mo" -v b="$mb" -v l="$label" -v r="$ratio" 'BEGIN {
  printf "%sprogram median:  %.1f ms\n%sbaseline median: %.1f ms\n%s: %.3f\n", l, o/1000, l, b/1000, r, o/b }'
