#!/usr/bin/env bash
# The tests' time factor. Every time limit of the tests (a wait for a window, a value, a
# process's end; a test's or a whole run's limit) is a number of seconds that an idle machine
# needs with room to spare, times this factor, so that a slow or busy machine only makes a
# hang take longer to notice and never fails a test that is merely slow.
#
# NEJI_TIME_SCALE sets it: a number above 0 and at most 100 (for example 1, 2.5). Unset, it is
# chosen from the machine at the moment it is asked for:
#     load   = the highest of the 1- and 5-minute load averages and the number of threads
#              running right now less one (/proc/loadavg)
#     cores  = the processors this process may run on (nproc, which honours taskset)
#     factor = (1 + load / cores) × max(1, 4 / cores), rounded up to a tenth, from 1 to 10
# so an idle machine of four or more cores gets 1, an idle one of two cores 2, and eight
# cores at a load of 24 get 4.
#
#   source scripts/time-scale.sh
#       exports NEJI_TIME_SCALE (chosen now when unset), so that everything started from
#       here uses the same factor, and defines:
#         neji_scaled SECONDS              prints SECONDS (a whole number) times the factor,
#                                          rounded up to whole seconds
#         neji_wait_for SECONDS COMMAND... runs COMMAND every 0.1 s until it succeeds (0) or
#                                          SECONDS times the factor have passed (1)
#         neji_deadline SECONDS            prints the moment SECONDS times the factor from now,
#         neji_before DEADLINE             which is true until then: for a wait of its own,
#                                          while neji_before "$end"; do ...; sleep 0.1; done
#       Returns 2, saying why, when NEJI_TIME_SCALE is set to something else than a number.
#   time-scale.sh                  prints the factor
#   time-scale.sh --scaled S...    prints each S times the factor, one a line (as neji_scaled)
#   time-scale.sh --explain        prints the factor and what it was chosen from

# _neji_choose_time_scale: prints the factor for this machine now, and what it came from on
# the second line.
_neji_choose_time_scale() {
  local cores load1 load5 running _
  cores=$(nproc 2>/dev/null || echo 1)
  load1=0 load5=0 running=1
  if [[ -r /proc/loadavg ]]; then
    read -r load1 load5 _ running _ </proc/loadavg
    running=${running%%/*}
  fi
  awk -v cores="$cores" -v l1="$load1" -v l5="$load5" -v run="$running" 'BEGIN {
    load = l1; if (l5 > load) load = l5; if (run - 1 > load) load = run - 1
    f = 1 + load / cores
    if (cores < 4) f *= 4 / cores
    f = int(f * 10 + 0.999) / 10
    if (f < 1) f = 1
    if (f > 10) f = 10
    printf "%g\n%d cores, load %.1f (load averages %s and %s, %d running)\n", f, cores, load, l1, l5, run
  }'
}

# _neji_time_scale_hundredths VALUE: prints VALUE in hundredths (2.5 -> 250), or fails when
# VALUE is not a number above 0 and at most 100 with at most two decimals.
_neji_time_scale_hundredths() {
  local value=$1 whole fraction
  [[ $value =~ ^([0-9]{1,3})(\.([0-9]{1,2}))?$ ]] || return 1
  whole=$((10#${BASH_REMATCH[1]}))
  fraction=${BASH_REMATCH[3]:-0}
  [[ ${#fraction} == 1 ]] && fraction+=0
  value=$((whole * 100 + 10#$fraction))
  ((value > 0 && value <= 10000)) || return 1
  echo "$value"
}

# _neji_setup_time_scale: sets NEJI_TIME_SCALE (chosen when unset, what from in
# _NEJI_TIME_SCALE_FROM) and _NEJI_TIME_SCALE_HUNDREDTHS.
_neji_setup_time_scale() {
  if [[ -z ${NEJI_TIME_SCALE:-} ]]; then
    local chosen
    chosen=$(_neji_choose_time_scale)
    NEJI_TIME_SCALE=${chosen%%$'\n'*}
    _NEJI_TIME_SCALE_FROM=${chosen#*$'\n'}
  fi
  if ! _NEJI_TIME_SCALE_HUNDREDTHS=$(_neji_time_scale_hundredths "$NEJI_TIME_SCALE"); then
    echo "time-scale: NEJI_TIME_SCALE='$NEJI_TIME_SCALE' is not a number above 0 and at most 100" \
      "(at most two decimals, for example 1 or 2.5)" >&2
    return 2
  fi
}

neji_scaled() {
  local seconds=${1:?neji_scaled SECONDS}
  [[ $seconds =~ ^[0-9]+$ ]] || { echo "neji_scaled: '$seconds' is not a whole number of seconds" >&2; return 2; }
  echo $(((10#$seconds * _NEJI_TIME_SCALE_HUNDREDTHS + 99) / 100))
}

# Microseconds since the epoch (EPOCHREALTIME's decimal point is the locale's).
_neji_now() { echo "${EPOCHREALTIME//[.,]/}"; }

neji_deadline() {
  local limit
  limit=$(neji_scaled "${1:?neji_deadline SECONDS}") || return 2
  echo $(($(_neji_now) + limit * 1000000))
}

neji_before() { (($(_neji_now) < ${1:?neji_before DEADLINE})); }

neji_wait_for() {
  local end
  end=$(neji_deadline "${1:?neji_wait_for SECONDS COMMAND...}") || return 2
  shift
  while true; do
    "$@" && return 0
    neji_before "$end" || return 1
    sleep 0.1
  done
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  _neji_setup_time_scale || exit 2
  case "${1:-}" in
    "") echo "$NEJI_TIME_SCALE" ;;
    --scaled)
      shift
      for seconds; do neji_scaled "$seconds" || exit 2; done
      ;;
    --explain)
      if [[ -n ${_NEJI_TIME_SCALE_FROM:-} ]]; then
        echo "time scale $NEJI_TIME_SCALE, chosen from $_NEJI_TIME_SCALE_FROM; NEJI_TIME_SCALE sets it"
      else
        echo "time scale $NEJI_TIME_SCALE, as NEJI_TIME_SCALE sets it"
      fi
      ;;
    *) sed -n '2,29p' "$0" >&2; exit 2 ;;
  esac
else
  _neji_setup_time_scale || return 2
  export NEJI_TIME_SCALE
fi
