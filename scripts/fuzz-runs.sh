#!/usr/bin/env bash
# Builds the three fuzz targets (build-fuzz: clang, AddressSanitizer, UndefinedBehaviorSanitizer,
# coverage of everything they link) and runs each from a fresh corpus for a fixed number of
# inputs with a fixed seed (docs/fuzzing.md):
#   the size-name reader   (fuzz_number_after)
#   edit sequences through the main window (fuzz_edit_sequences)
#   the JPEG check         (fuzz_jpeg_check)
#
#   fuzz-runs.sh         the test command's runs: 200,000, 20,000 and 100,000 inputs
#                        (NEJI_FUZZ_RUNS, NEJI_FUZZ_EDIT_RUNS, NEJI_FUZZ_JPEG_RUNS set others)
#   fuzz-runs.sh --long  the long runs: 10,000,000, 1,000,000 and 2,000,000 inputs, other seeds
# A finding fails the run and leaves its input in build-fuzz/ (TARGET-crash-…). JOBS sets the
# parallel compile jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case "${1:-}" in
  "")
    number_runs=${NEJI_FUZZ_RUNS:-200000} edit_runs=${NEJI_FUZZ_EDIT_RUNS:-20000} jpeg_runs=${NEJI_FUZZ_JPEG_RUNS:-100000}
    number_seed=1 edit_seed=1 jpeg_seed=1
    ;;
  --long)
    number_runs=10000000 edit_runs=1000000 jpeg_runs=2000000
    number_seed=7 edit_seed=11 jpeg_seed=13
    ;;
  *) echo "usage: $0 [--long]" >&2; exit 2 ;;
esac

echo "== fuzzing: the size-name reader ($number_runs inputs), edit sequences ($edit_runs inputs)," \
  "the JPEG check ($jpeg_runs inputs)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DNEJI_SANITIZE=ON -DNEJI_FUZZ=ON -DNEJI_WITH_QT=OFF -DNEJI_TESTS=OFF -DNEJI_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$JOBS" --target fuzz_number_after fuzz_edit_sequences fuzz_jpeg_check
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# fuzz TARGET RUNS SEED MAX_LEN [SEED-FOLDER|-] [LIBFUZZER-FLAG...]: a bounded run from a fresh corpus.
fuzz() {
    local target=$1 runs=$2 seed=$3 max_len=$4 seeds=${5:--}
    shift $(($# < 5 ? $# : 5))
    rm -rf "${corpus:?}"/*
    if [[ $seeds != - ]]; then cp "$seeds"/* "$corpus"/ 2>/dev/null || true; fi
    (cd "$corpus" && "$ROOT/build-fuzz/fuzz/$target" -runs="$runs" -max_len="$max_len" -seed="$seed" "$@" \
      -print_final_stats=1 -artifact_prefix="$ROOT/build-fuzz/$target-" "$corpus" 2>&1 | tail -n 6)
    echo "fuzz $target: $runs inputs, no finding"
}
fuzz fuzz_number_after "$number_runs" "$number_seed" 512 fuzz/corpus
# Without -len_control=0 libFuzzer grows its inputs slowly from a few bytes, and a bounded run
# of edit sequences would never get past short ones.
fuzz fuzz_edit_sequences "$edit_runs" "$edit_seed" 2048 - -len_control=0
fuzz fuzz_jpeg_check "$jpeg_runs" "$jpeg_seed" 8192 tests/fixtures/jpeg
