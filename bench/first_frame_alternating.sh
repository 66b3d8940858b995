#!/usr/bin/env bash
# The first frame as a user sees it: runs bench/first_frame on the program and on the
# baseline in alternating pairs (program first, then baseline first, and so on) so that both
# see the same machine load, and prints the medians of the time to the window's map, the time
# to the first frame that shows the drawing, and the peak resident size, with their ratios.
# Usage: bench/first_frame_alternating.sh FIRST_FRAME PROGRAM BASELINE [PAIRS]
# Needs DISPLAY (an X server with a window manager; docs/performance.md shows the set-up).
set -euo pipefail
tool=$1 program=$2 baseline=$3 pairs=${4:-15}
unset NEJI_EXIT_AFTER_FIRST_FRAME
map_o=() frame_o=() peak_o=() map_b=() frame_b=() peak_b=()
# PROGRAM KIND: one run, its figures appended to the KIND's lists.
run() {
  local line
  line=$("$tool" -- "$1") || { echo "first_frame failed on $1" >&2; exit 1; }
  local map frame peak
  map=$(sed -n 's/.*map_ms=\([0-9.]*\).*/\1/p' <<<"$line")
  frame=$(sed -n 's/.*frame_ms=\([0-9.]*\).*/\1/p' <<<"$line")
  peak=$(sed -n 's/.*peak_kib=\([0-9]*\).*/\1/p' <<<"$line")
  if [[ $2 == o ]]; then map_o+=("$map") frame_o+=("$frame") peak_o+=("$peak")
  else map_b+=("$map") frame_b+=("$frame") peak_b+=("$peak"); fi
}
"$tool" -- "$program" >/dev/null; "$tool" -- "$baseline" >/dev/null  # warm-up
for ((i = 0; i < pairs; i++)); do
  if ((i % 2 == 0)); then run "$program" o; run "$baseline" b
  else run "$baseline" b; run "$program" o; fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
echo "pairs: $pairs (alternating)"
row() {
  local o b
  o=$(median "${@:3:$2}") b=$(median "${@:3+$2}")
  awk -v n="$1" -v o="$o" -v b="$b" 'BEGIN { printf "%-22s program %9.1f  baseline %9.1f  ratio %.3f\n", n, o, b, o/b }'
}
row "window mapped (ms)" "${#map_o[@]}" "${map_o[@]}" "${map_b[@]}"
row "drawing shown (ms)" "${#frame_o[@]}" "${frame_o[@]}" "${frame_b[@]}"
row "peak resident (KiB)" "${#peak_o[@]}" "${peak_o[@]}" "${peak_b[@]}"
