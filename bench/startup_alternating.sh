#!/usr/bin/env bash
# Times exec -> first painted frame -> exit for the program and the baseline, alternating
# the two run by run so that both see the same machine load, and prints the medians and
# their ratio. The pairs alternate in order too (program first, then baseline first), so that
# neither always starts while the other's exit is still being cleaned up after.
# Usage: bench/startup_alternating.sh PROGRAM BASELINE [RUNS]
# Needs a display (DISPLAY) or QT_QPA_PLATFORM=offscreen.
set -euo pipefail
program=$1 baseline=$2 runs=${3:-15}
export NEJI_EXIT_AFTER_FIRST_FRAME=1
ours=() base=()
ms() { local t0 t1; t0=$(date +%s%N); "$1" >/dev/null 2>&1; t1=$(date +%s%N); echo $(((t1 - t0) / 1000)); }
for _ in 1 2 3; do ms "$program" >/dev/null; ms "$baseline" >/dev/null; done  # warm-up
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    ours+=("$(ms "$program")")
    base+=("$(ms "$baseline")")
  else
    base+=("$(ms "$baseline")")
    ours+=("$(ms "$program")")
  fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
mo=$(median "${ours[@]}") mb=$(median "${base[@]}")
awk -v o="$mo" -v b="$mb" -v n="$runs" 'BEGIN {
  printf "runs each: %d (alternating)\nprogram median:  %.1f ms\nbaseline median: %.1f ms\nratio: %.3f\n", n, o/1000, b/1000, o/b }'
