#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test layer:
#   0. the includes under src/ point down the floors (scripts/check-includes.py);
#   1. unit and backend tests (ctest), end-to-end tests included, in the Linux program's tree
#      (scripts/build-linux.sh: the release flags, Debian's hardening included), which the
#      Debian package is made from;
#   2. the unit and backend tests again under AddressSanitizer + UndefinedBehaviorSanitizer
#      (LeakSanitizer included);
#   3. the three fuzz targets (the size-name reader, edit sequences through the main window,
#      the check of a JPEG file's compressed data), each for a bounded number of inputs;
#   4. the Windows program: both exes cross-built (scripts/build-windows.sh), their files read
#      back (format, imports, icon, manifest, version record, resources), and the 64-bit
#      tests run under wine64 on a virtual display (this machine cannot run the 32-bit exe);
#      then the downloads (scripts/package-windows.sh): read back, and the installer under
#      wine64 through install, start, upgrade to a build at the next version, refused
#      downgrade, refused and real uninstall; the code-signing step with a test certificate;
#   5. the browser program: built with emscripten (scripts/build-web.sh), its unit and form
#      tests run under node, its backend and end-to-end tests in headless Chromium
#      (tests/ui/web/run_web_tests.sh: the scenario table with real keys, commits, clipboard,
#      wheel and clicks, then the accessibility tree, error box, double-size drawing, phone
#      layout, zoom and text sizes, touch, colours and focus ring, updates on the same origin
#      (types, storage, two tabs), the first frame before the program, a start that cannot be,
#      offline after the server stops);
#   6. the Debian package (scripts/package.sh), packed from the tested tree, checked by lintian
#      (no error, no warning), its AppStream description and desktop entry by appstreamcli, its
#      dependencies by apt; and the version: in a copy of the tree at another one, the Linux
#      program and its files built there say that version (tests/test_version.sh);
#   7. the downloads put together in out/release/ with SHA256SUMS (scripts/release-files.sh),
#      and the release steps run again in a copy of the checkout at another path
#      (tests/reproducible.sh): every download and every file of the site the same bytes.
# The Windows and browser stages too test the trees that the downloads are made from.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=$(nproc 2>/dev/null || echo 2)
FUZZ_RUNS=${NEJI_FUZZ_RUNS:-200000}
FUZZ_EDIT_RUNS=${NEJI_FUZZ_EDIT_RUNS:-20000}
FUZZ_JPEG_RUNS=${NEJI_FUZZ_JPEG_RUNS:-100000}

bash scripts/setup.sh
# The commit's time as SOURCE_DATE_EPOCH, the version (NEJI_VERSION).
source scripts/release-env.sh

echo "== includes point down"
python3 scripts/check-includes.py --self-test
python3 scripts/check-includes.py

echo "== release build and tests"
JOBS=$JOBS bash scripts/build-linux.sh --tests
ctest --test-dir build --output-on-failure -j "$JOBS"
# scenario_counts: how many cases of the scenario table each harness of this tree replayed.
# (The Qt harness's own lines first: a listing with ctest -N writes LastTest.log anew.)
scenario_counts() {
  local desk page
  grep -h "^scenario table on qt" build/Testing/Temporary/LastTest.log || true  # offscreen and on X11
  desk=$(ctest --test-dir build -N -R '^Table/Scenario\.Replays/' | grep -c ' Test ' || true)
  page=$(ctest --test-dir build -N -R '^Table/Scenario\.ReplaysWithThePagesTraits/' | grep -c ' Test ' || true)
  echo "scenario table without a display: $desk cases with the desktops' input traits, $page with the page's"
}
scenario_counts

echo "== sanitizer build and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNEJI_SANITIZE=ON -DNEJI_WITH_QT=ON -DNEJI_BENCH=OFF \
  -DNEJI_E2E=OFF >/dev/null
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS"

echo "== fuzzing: the size-name reader ($FUZZ_RUNS inputs), edit sequences ($FUZZ_EDIT_RUNS inputs)," \
  "the JPEG check ($FUZZ_JPEG_RUNS inputs)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DNEJI_SANITIZE=ON -DNEJI_FUZZ=ON -DNEJI_WITH_QT=OFF -DNEJI_TESTS=OFF -DNEJI_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$JOBS" --target fuzz_number_after fuzz_edit_sequences fuzz_jpeg_check
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# fuzz TARGET RUNS MAX_LEN [SEED-FOLDER|-] [LIBFUZZER-FLAG...]: a bounded run from a fresh corpus.
fuzz() {
    local target=$1 runs=$2 max_len=$3 seeds=${4:--}
    shift $(($# < 4 ? $# : 4))
    rm -rf "${corpus:?}"/*
    if [[ $seeds != - ]]; then cp "$seeds"/* "$corpus"/ 2>/dev/null || true; fi
    (cd "$corpus" && "$ROOT/build-fuzz/fuzz/$target" -runs="$runs" -max_len="$max_len" -seed=1 "$@" \
      -print_final_stats=1 -artifact_prefix="$ROOT/build-fuzz/$target-" "$corpus" 2>&1 | tail -n 6)
    echo "fuzz $target: $runs inputs, no finding"
}
fuzz fuzz_number_after "$FUZZ_RUNS" 512 fuzz/corpus
# Without -len_control=0 libFuzzer grows its inputs slowly from a few bytes, and a bounded run
# of edit sequences would never get past short ones.
fuzz fuzz_edit_sequences "$FUZZ_EDIT_RUNS" 2048 - -len_control=0
fuzz fuzz_jpeg_check "$FUZZ_JPEG_RUNS" 8192 tests/fixtures/jpeg

echo "== Windows program: cross-built, read back, tested under wine64"
windows_start=$SECONDS
JOBS=$JOBS bash scripts/build-windows.sh --tests
for arch in i686 x86_64; do
  python3 tests/windows/check_exe.py --arch "$arch" --rcdata-list "build-windows-$arch/rcdata-files.txt" \
    "out/windows/$arch/NejiKikaku.exe"
  python3 tests/windows/test_check_exe.py --arch "$arch" "out/windows/$arch/NejiKikaku.exe"
done
bash tests/windows/wine-env.sh --wm --timeout 1800 --shell ctest --test-dir build-windows-x86_64 --output-on-failure
grep -h "^win32 scenarios:" build-windows-x86_64/Testing/Temporary/LastTest.log || true
bash scripts/package-windows.sh
# A prefix of its own: the installer test must start from a machine where nothing is installed.
bash tests/windows/wine-env.sh --wm --timeout 900 --shell python3 tests/windows/test_installer.py out/windows
bash tests/windows/test_signing.sh out/windows
echo "Windows stage: $((SECONDS - windows_start)) s"

echo "== browser program: built with emscripten, unit and form tests under node, Chromium tests"
web_start=$SECONDS
JOBS=$JOBS bash scripts/build-web.sh --tests
ctest --test-dir build-web --output-on-failure
bash tests/ui/web/run_web_tests.sh
echo "browser stage: $((SECONDS - web_start)) s"

echo "== Debian package"
bash scripts/package.sh --built
deb=out/neji-kikaku_${NEJI_VERSION}_amd64.deb
lintian --fail-on error,warning --tag-display-limit 0 "$deb"
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
appstreamcli validate-tree --no-net "$unpacked"
rm -rf "$unpacked"
apt-get install --simulate "$ROOT/$deb" >/dev/null
echo "package: $deb is lintian-clean, valid for appstreamcli, its dependencies resolve"
echo "== the version: everything built in a copy at another version says it"
JOBS=$JOBS bash tests/test_version.sh --linux

echo "== the downloads (out/release/), and the same bytes from a second run"
bash scripts/release-files.sh
bash tests/reproducible.sh
echo "all test layers passed"
