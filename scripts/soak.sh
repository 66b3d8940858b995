#!/usr/bin/env bash
# The long runs, which the test command (scripts/test.sh) keeps at their short sizes:
#   1. the three fuzz targets for millions of inputs (scripts/fuzz-runs.sh --long, about an
#      hour on one core);
#   2. the endurance session on the Qt window with 200,000 size changes and kind switches
#      (NEJI_ENDURANCE_CHANGES; the test command's has 10,000), in the release tree build/ and
#      under the sanitizers in build-asan/, each built first when it is missing.
#
#   soak.sh [--fuzz | --endurance]   both, or one of the two
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
parts=(fuzz endurance)
case "${1:-}" in
  "") ;;
  --fuzz) parts=(fuzz) ;;
  --endurance) parts=(endurance) ;;
  *) echo "usage: $0 [--fuzz | --endurance]" >&2; exit 2 ;;
esac
changes=${NEJI_ENDURANCE_CHANGES:-200000}

for part in "${parts[@]}"; do
  case $part in
  fuzz) JOBS=$JOBS bash scripts/fuzz-runs.sh --long ;;
  endurance)
    [[ -x build/tests/ui/qt/endurance_tests ]] || JOBS=$JOBS bash scripts/build-linux.sh --tests
    [[ -x build-asan/tests/ui/qt/endurance_tests ]] || JOBS=$JOBS bash scripts/build-asan.sh endurance_tests
    # The test command's limit for its 10,000 changes (900 s times the tests' time factor),
    # in proportion.
    source scripts/time-scale.sh
    limit=$(($(neji_scaled 900) * changes / 10000 + 1))
    for tree in build build-asan; do
      echo "== endurance: $changes changes in $tree (at most $limit s)"
      NEJI_ENDURANCE_CHANGES=$changes QT_QPA_PLATFORM=offscreen \
        LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0 \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        timeout "$limit" "$tree/tests/ui/qt/endurance_tests"
    done
    ;;
  esac
done
echo "soak: all long runs passed"
