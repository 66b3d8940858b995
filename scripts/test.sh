#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test layer:
#   1. unit and backend tests (ctest) in an optimised build, end-to-end tests included;
#   2. the unit and backend tests again under AddressSanitizer + UndefinedBehaviorSanitizer
#      (LeakSanitizer included);
#   3. the fuzz target for the size-name reader, for a bounded number of inputs.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=$(nproc 2>/dev/null || echo 2)
FUZZ_RUNS=${NEJI_FUZZ_RUNS:-200000}

bash scripts/setup.sh

echo "== optimised build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEJI_WITH_QT=ON -DNEJI_TESTS=ON \
  -DNEJI_BENCH=ON -DNEJI_E2E=ON >/dev/null
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

echo "== sanitizer build and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNEJI_SANITIZE=ON -DNEJI_WITH_QT=ON -DNEJI_BENCH=OFF \
  -DNEJI_E2E=OFF >/dev/null
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS"

echo "== fuzzing the size-name reader ($FUZZ_RUNS inputs)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DNEJI_SANITIZE=ON -DNEJI_FUZZ=ON -DNEJI_WITH_QT=OFF -DNEJI_TESTS=OFF -DNEJI_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$JOBS" --target fuzz_number_after
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/ 2>/dev/null || true
(cd "$corpus" && "$ROOT/build-fuzz/fuzz/fuzz_number_after" -runs="$FUZZ_RUNS" -max_len=512 -seed=1 \
  -print_final_stats=1 -artifact_prefix="$ROOT/build-fuzz/" "$corpus" 2>&1 | tail -n 12)
echo "fuzz: $FUZZ_RUNS inputs, no finding"
echo "all test layers passed"
