#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test layer, stage by stage:
#   includes      the includes under src/ point down the floors (scripts/check-includes.py);
#   release       unit and backend tests (ctest), end-to-end tests included, in the Linux
#                 program's tree (scripts/build-linux.sh: the release flags, Debian's hardening
#                 included), which the Debian package is made from;
#   asan          the unit and backend tests again under AddressSanitizer +
#                 UndefinedBehaviorSanitizer (LeakSanitizer included; scripts/build-asan.sh);
#   fuzz          the three fuzz targets (the size-name reader, edit sequences through the main
#                 window, the check of a JPEG file's compressed data), each for a bounded number
#                 of inputs (scripts/fuzz-runs.sh; scripts/soak.sh has the long runs);
#   windows       the Windows program: both exes cross-built (scripts/build-windows.sh), their
#                 files read back (format, imports, icon, manifest, version record, resources);
#   wine          the 64-bit tests run under wine64 on a virtual display (this machine cannot
#                 run the 32-bit exe);
#   installer     the downloads (scripts/package-windows.sh): read back, and the installer
#                 under wine64 through install, start, upgrade to a build at the next version,
#                 refused downgrade, refused and real uninstall; the code-signing step with a
#                 test certificate;
#   web           the browser program: built with emscripten (scripts/build-web.sh), its unit and
#                 form tests run under node, its backend and end-to-end tests in headless
#                 Chromium (tests/ui/web/run_web_tests.sh: the scenario table with real keys,
#                 commits, clipboard, wheel and clicks, then the accessibility tree, error box,
#                 double-size drawing, phone layout, zoom and text sizes, touch, colours and
#                 focus ring, updates on the same origin (types, storage, two tabs), the first
#                 frame before the program, a start that cannot be, offline after the server
#                 stops);
#   package       the Debian package (scripts/package.sh), packed from the tested tree, checked
#                 by lintian (no error, no warning), its AppStream description and desktop
#                 entry by appstreamcli, its dependencies by apt;
#   version       in a copy of the tree at another version, the Linux program and its files
#                 built there say that version (tests/test_version.sh);
#   second-run    the release steps run again in a copy of the checkout at another path
#                 (tests/reproducible.sh --build);
#   downloads     the downloads put together in out/release/ with SHA256SUMS
#                 (scripts/release-files.sh);
#   reproducible  every download and every file of the site the same bytes in both runs.
# The Windows and browser stages too test the trees that the downloads are made from.
#
#   test.sh [STAGE...]   every stage, or only those named (what they need is taken as done:
#                        its output from an earlier run is used)
#
# Stages that do not need each other run side by side, at most NEJI_TEST_STAGES at a time
# (default: one more than the processors, at most 4); each builds with JOBS compile jobs
# (default: twice the processors this process may use, shared out among them). Each stage's
# whole output goes to out/test-logs/STAGE.log, and to the console with its name before each
# line. At the end a table gives each stage's time; when a stage failed, the last lines name
# it, its failing tests and its log. Every time limit of the tests is scaled by the tests'
# time factor (scripts/time-scale.sh; NEJI_TIME_SCALE sets it). Exits non-zero when anything
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
CORES=$(nproc 2>/dev/null || echo 2)
PARALLEL=${NEJI_TEST_STAGES:-$((CORES + 1 < 4 ? CORES + 1 : 4))}
[[ $PARALLEL =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: NEJI_TEST_STAGES must be a whole number above 0" >&2; exit 2; }
# The stages that build at the same time have about twice the processors' compile jobs among
# them (compiling also waits for the disk), each at least two.
JOBS=${JOBS:-$(((2 * CORES + PARALLEL - 1) / PARALLEL))}
((JOBS >= 2)) || JOBS=2
LOGS=$ROOT/out/test-logs
# The tests' time factor as it is now; each part of the run chooses it again when it starts
# (ctest, each script), unless NEJI_TIME_SCALE is set. An unusable setting stops here.
bash scripts/time-scale.sh --explain

bash scripts/setup.sh
# The commit's time as SOURCE_DATE_EPOCH, the version (NEJI_VERSION).
source scripts/release-env.sh
export JOBS

# ---------------------------------------------------------------------------------------
# The stages

stage_includes() {
  python3 scripts/check-includes.py --self-test
  python3 scripts/check-includes.py
}

# ctest_limit: the limit for a test that has none of its own (a GoogleTest case), scaled.
ctest_limit() { bash scripts/time-scale.sh --scaled 120; }

stage_release() {
  bash scripts/build-linux.sh --tests
  ctest --test-dir build --output-on-failure -j "$JOBS" --timeout "$(ctest_limit)"
  # How many cases of the scenario table each harness of this tree replayed. (The Qt
  # harness's own lines first: a listing with ctest -N writes LastTest.log anew.)
  local desk page
  grep -h "^scenario table on qt" build/Testing/Temporary/LastTest.log || true  # offscreen and on X11
  desk=$(ctest --test-dir build -N -R '^Table/Scenario\.Replays/' | grep -c ' Test ' || true)
  page=$(ctest --test-dir build -N -R '^Table/Scenario\.ReplaysWithThePagesTraits/' | grep -c ' Test ' || true)
  echo "scenario table without a display: $desk cases with the desktops' input traits, $page with the page's"
}

stage_asan() {
  bash scripts/build-asan.sh
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout "$(ctest_limit)"
}

stage_fuzz() { bash scripts/fuzz-runs.sh; }

stage_windows() {
  bash scripts/build-windows.sh --tests
  local arch
  for arch in i686 x86_64; do
    python3 tests/windows/check_exe.py --arch "$arch" --rcdata-list "build-windows-$arch/rcdata-files.txt" \
      "out/windows/$arch/NejiKikaku.exe"
    python3 tests/windows/test_check_exe.py --arch "$arch" "out/windows/$arch/NejiKikaku.exe"
  done
}

stage_wine() {
  bash tests/windows/wine-env.sh --wm --timeout 1800 --shell ctest --test-dir build-windows-x86_64 \
    --output-on-failure
  grep -h "^win32 scenarios:" build-windows-x86_64/Testing/Temporary/LastTest.log || true
}

stage_installer() {
  bash scripts/package-windows.sh
  # A prefix of its own: the installer test must start from a machine where nothing is installed.
  bash tests/windows/wine-env.sh --wm --timeout 1800 --shell python3 tests/windows/test_installer.py out/windows
  bash tests/windows/test_signing.sh out/windows
}

stage_web() {
  bash scripts/build-web.sh --tests
  ctest --test-dir build-web --output-on-failure -j "$JOBS"
  bash tests/ui/web/run_web_tests.sh
}

stage_package() {
  bash scripts/package.sh --built
  local deb=out/neji-kikaku_${NEJI_VERSION}_amd64.deb unpacked
  lintian --fail-on error,warning --tag-display-limit 0 "$deb"
  unpacked=$(mktemp -d)
  dpkg-deb -x "$deb" "$unpacked"
  appstreamcli validate-tree --no-net "$unpacked"
  rm -rf "$unpacked"
  apt-get install --simulate "$ROOT/$deb" >/dev/null
  echo "package: $deb is lintian-clean, valid for appstreamcli, its dependencies resolve"
}

stage_version() { bash tests/test_version.sh --linux; }

# The second run of the release steps, in a folder that the comparison removes when every
# byte is the same and keeps for a look when not.
SECOND_RUN=$(mktemp -d "${TMPDIR:-/tmp}/neji-second-run.XXXXXX")
stage_second_run() { bash tests/reproducible.sh --build "$SECOND_RUN"; }
stage_downloads() { bash scripts/release-files.sh; }
stage_reproducible() { bash tests/reproducible.sh --compare "$SECOND_RUN"; }

# NAME:NEEDS..., in the order in which they start once what they need has passed: the long
# ones first.
PLAN=(
  includes:
  windows:includes
  release:includes
  web:includes
  wine:windows
  installer:windows
  second-run:includes
  asan:includes
  fuzz:includes
  version:includes
  package:release
  downloads:package,installer,web
  reproducible:downloads,second-run
)

# ---------------------------------------------------------------------------------------
# Running them

rm -rf "$LOGS"
mkdir -p "$LOGS"
declare -A STATE=() STARTED=() ENDED=() PID_OF=() STAGE_OF=() NEEDS=() CODE=()
ORDER=()
for entry in "${PLAN[@]}"; do
  name=${entry%%:*}
  ORDER+=("$name")
  NEEDS[$name]=${entry#*:}
  STATE[$name]=waiting
  (($#)) && STATE[$name]=omitted
done
for name; do
  [[ -n ${STATE[$name]:-} ]] || { echo "test.sh: no stage $name (stages: ${ORDER[*]})" >&2; exit 2; }
  STATE[$name]=waiting
done
RUN_STARTED=$SECONDS

# Each stage runs in a process group of its own, so that an interrupted run ends all it started.
set -m
stop_stages() {
  local name
  for name in "${ORDER[@]}"; do
    [[ ${STATE[$name]} == running ]] && kill -TERM -- "-${PID_OF[$name]}" 2>/dev/null
  done
  return 0
}
trap 'stop_stages; exit 130' INT
trap 'stop_stages; exit 143' TERM
# The second run's copy stays for a look when it or the comparison failed.
trap '[[ ${STATE[second-run]:-} == failed || ${STATE[reproducible]:-} == failed ]] || rm -rf "$SECOND_RUN"' EXIT

start_stage() {
  local name=$1 log=$LOGS/$1.log
  (
    set -euo pipefail
    echo "== stage $name"
    "stage_${name//-/_}"
  ) >"$log" 2>&1 </dev/null &
  PID_OF[$name]=$!
  STAGE_OF[$!]=$name
  STATE[$name]=running
  STARTED[$name]=$SECONDS
  # The console follows the log, the stage's name before each line.
  tail -n +1 --pid="$!" -f "$log" 2>/dev/null | sed -u "s/^/$name | /" &
}

running=0
while true; do
  for name in "${ORDER[@]}"; do
    [[ ${STATE[$name]} == waiting ]] || continue
    ready=1
    IFS=, read -ra needs <<<"${NEEDS[$name]}"
    for need in "${needs[@]}"; do
      case ${STATE[$need]} in
        passed | omitted) ;;
        failed | skipped) STATE[$name]=skipped; ready=0; break ;;
        *) ready=0 ;;
      esac
    done
    if ((ready && running < PARALLEL)); then
      start_stage "$name"
      running=$((running + 1))
    fi
  done
  ((running)) || break
  status=0
  wait -n -p done_pid || status=$?
  name=${STAGE_OF[$done_pid]:-}
  [[ -n $name ]] || continue  # a console follower
  running=$((running - 1))
  ENDED[$name]=$SECONDS
  CODE[$name]=$status
  if ((status == 0)); then STATE[$name]=passed; else STATE[$name]=failed; fi
  echo "== stage $name ${STATE[$name]} ($((ENDED[$name] - STARTED[$name])) s)"
done
wait  # the console followers

# ---------------------------------------------------------------------------------------
# The table, and what failed

# failures LOG: the lines of a stage's log that say what failed (ctest's list of failed tests,
# the checks' FAIL lines, sanitizer and build errors), or its last lines.
failures() {
  local found
  found=$(grep -aE '^\s+[0-9]+ - .+ \(.+\)$|(^|: )FAIL\b|^==[0-9]+==ERROR|^SUMMARY: |^FAILED: |: error: |^CMake Error' "$1" |
    awk '!seen[$0]++' | head -n 20) || true
  if [[ -n $found ]]; then printf '%s\n' "$found"; else tail -n 12 "$1"; fi
}

echo
echo "== stages ($CORES processors, at most $PARALLEL stages at a time, $JOBS compile jobs each)"
failed=()
for name in "${ORDER[@]}"; do
  case ${STATE[$name]} in
    passed | failed)
      printf 'stage %-13s %5d s  %-6s  (from %d s to %d s)\n' "$name" "$((ENDED[$name] - STARTED[$name]))" \
        "${STATE[$name]}" "$((STARTED[$name] - RUN_STARTED))" "$((ENDED[$name] - RUN_STARTED))" ;;
    omitted) printf 'stage %-13s     - s  not asked for\n' "$name" ;;
    *) printf 'stage %-13s     - s  not run (it needs %s)\n' "$name" "${NEEDS[$name]//,/, }" ;;
  esac
  [[ ${STATE[$name]} == failed ]] && failed+=("$name")
done
printf 'stage %-13s %5d s\n' "(all)" "$((SECONDS - RUN_STARTED))"
if ((${#failed[@]} == 0)); then
  if (($#)); then echo "the stages asked for passed; the logs are in out/test-logs/"; else echo "all test layers passed; the logs are in out/test-logs/"; fi
  exit 0
fi
for name in "${failed[@]}"; do
  echo
  echo "FAILED: stage $name (exit status ${CODE[$name]}); what failed:"
  failures "$LOGS/$name.log" | sed 's/^/    /'
  echo "  its whole output: out/test-logs/$name.log"
done
echo
echo "test command FAILED in stage(s): ${failed[*]} (logs: out/test-logs/)"
exit 1
