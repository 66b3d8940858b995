#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64, installing what that needs first:
#   out/windows/x86_64/NejiKikaku.exe   the 64-bit program (PE32+), the one that is shipped
#                                       (scripts/package-windows.sh packs it) and that wine64
#                                       runs here
#   out/windows/i686/NejiKikaku.exe     the 32-bit program (PE32), for old 32-bit Windows only
# Both use the GUI subsystem and carry their runtime and resources; no DLL goes beside them.
#
#   build-windows.sh                 both programs
#   build-windows.sh --tests         also the 64-bit test programs (build-windows-x86_64/tests)
#   build-windows.sh --arch x86_64   one of the two programs only (i686 or x86_64)
# The build folders are build-windows-i686 and build-windows-x86_64, built with the release
# flags (Release, no path of the checkout in the exes: scripts/release-env.sh); they are the
# trees that the tests run in and the downloads are made from. JOBS sets the parallel compile
# jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
tests=OFF
arches=(i686 x86_64)
while (($#)); do
  case "$1" in
    --tests) tests=ON; shift ;;
    --arch)
      [[ ${2:-} == i686 || ${2:-} == x86_64 ]] || { echo "usage: $0 [--tests] [--arch i686|x86_64]" >&2; exit 2; }
      arches=("$2"); shift 2 ;;
    *) echo "usage: $0 [--tests] [--arch i686|x86_64]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh --windows
source scripts/release-env.sh

for arch in "${arches[@]}"; do
  build=build-windows-$arch
  arch_tests=OFF
  [[ $arch == x86_64 ]] && arch_tests=$tests
  echo "== Windows program, $arch"
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$arch.cmake \
    -DCMAKE_BUILD_TYPE=Release -DNEJI_TESTS=$arch_tests -DCMAKE_CXX_FLAGS="$NEJI_PREFIX_MAP" >/dev/null
  if [[ $arch_tests == ON ]]; then
    cmake --build "$build" -j "$JOBS"
  else
    cmake --build "$build" -j "$JOBS" --target NejiKikaku
  fi
  mkdir -p out/windows/$arch
  # The shipped file without its symbol tables; the build folder keeps the full one. strip
  # writes the PE header's time stamp anew: SOURCE_DATE_EPOCH, the commit's time.
  $arch-w64-mingw32-strip -o out/windows/$arch/NejiKikaku.exe "$build/NejiKikaku.exe"
  echo "out/windows/$arch/NejiKikaku.exe: $(file -b out/windows/$arch/NejiKikaku.exe)"
done
