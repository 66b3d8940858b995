#!/usr/bin/env bash
# Builds the Linux program (Qt 6) in build/ with the release flags, installing what that needs
# first: RelWithDebInfo, Debian's build flags with every hardening feature (dpkg-buildflags,
# bind-now included) and no path of the checkout in the binary (scripts/release-env.sh). This
# is the one tree of the Linux program: scripts/test.sh tests it, scripts/package.sh packs it,
# scripts/run.sh starts it.
#
#   build-linux.sh           the program, its desktop files and manual page
#   build-linux.sh --tests   also the tests, the end-to-end tests and the benchmarks
# JOBS sets the parallel compile jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
tests=OFF
case "${1:-}" in
  "") ;;
  --tests) tests=ON ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

if [[ $tests == ON ]]; then
  bash scripts/setup.sh
else
  bash scripts/setup.sh --only build-essential g++ cmake ninja-build pkg-config git \
    qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libgl-dev libxcb1-dev libjpeg62-turbo-dev dpkg-dev file
fi
source scripts/release-env.sh
neji_linux_flags

echo "== Linux program"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DNEJI_WITH_QT=ON -DNEJI_TESTS=$tests -DNEJI_BENCH=$tests -DNEJI_E2E=$tests -DNEJI_FUZZ=OFF -DNEJI_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$NEJI_CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$NEJI_LDFLAGS" >/dev/null
cmake --build build -j "$JOBS"
