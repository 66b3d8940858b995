#!/usr/bin/env bash
# Builds the unit and backend tests under AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (Debug, the Qt backend on, no benchmarks and no end-to-end tests); LeakSanitizer
# runs with them when ctest runs them with ASAN_OPTIONS=detect_leaks=1 (scripts/test.sh).
#
#   build-asan.sh [TARGET...]   everything, or only the targets named
# JOBS sets the parallel compile jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNEJI_SANITIZE=ON -DNEJI_WITH_QT=ON -DNEJI_BENCH=OFF \
  -DNEJI_E2E=OFF >/dev/null
targets=()
for target; do targets+=(--target "$target"); done
cmake --build build-asan -j "$JOBS" "${targets[@]}"
