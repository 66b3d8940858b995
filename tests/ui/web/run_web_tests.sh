#!/usr/bin/env bash
# The browser program's backend and end-to-end tests in headless Chromium (test_web.py): every
# case of the scenario table (tests/scenarios, replayed by web_scenarios.py), then the page's
# own cases; on the site out/web and the page with a damaged drawing out/web-test, both built
# first when they are missing (scripts/build-web.sh --tests).
#
#   run_web_tests.sh [-k NAME-PART]
#
# WEB_SHOTS names the folder for the screenshots (default: build-web/web-shots).
# Prints one PASS/FAIL/SKIP line per case (a skip with its reason), the number of table cases
# run and skipped, and then "N passed, M failed"; exits 1 on a failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../../.."
if [[ ! -f out/web/NejiKikaku.wasm || ! -f out/web-test/NejiKikaku.wasm ]]; then
  bash scripts/build-web.sh --tests
fi
for tool in /usr/bin/python3 /usr/bin/chromium /usr/bin/chromedriver; do
  if [[ ! -x $tool ]]; then
    echo "run_web_tests: $tool is missing (scripts/setup.sh --web installs it)" >&2
    exit 2
  fi
done
shots=${WEB_SHOTS:-build-web/web-shots}
mkdir -p "$shots"
# The names of the table's cases as the form tests' reader reads them, for the page's reader
# to be held to (when the form tests are built).
names=()
if [[ -f build-web/tests/form_tests.js ]]; then
  source scripts/web-env.sh
  list=build-web/scenario-names.txt
  "$NEJI_NODE" "${NEJI_NODE_FLAGS[@]}" build-web/tests/form_tests.js --gtest_list_tests \
    --gtest_filter='Table/*' > "$list"
  names=(--table-names "$list")
fi
# Debian's python3, which has python3-selenium (the python3 first on PATH may be another one).
exec /usr/bin/python3 tests/ui/web/test_web.py out/web out/web-test --shots "$shots" "${names[@]}" "$@"
