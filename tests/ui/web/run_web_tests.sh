#!/usr/bin/env bash
# The browser program's backend and end-to-end tests in headless Chromium (test_web.py): every
# case of the scenario table (tests/scenarios, as the C++ reader writes it, replayed by
# web_scenarios.py on the table's site out/web-table), then the page's own cases on the site
# out/web and the page with a damaged drawing out/web-test; all built first when they are
# missing (scripts/build-web.sh --tests).
#
#   run_web_tests.sh [-k NAME-PART]
#
# WEB_SHOTS names the folder for the screenshots (default: build-web/web-shots).
# Prints one PASS/FAIL/SKIP line per case (a skip with its reason), the number of table cases
# run and skipped, and then "N passed, M failed"; exits 1 on a failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../../.."
if [[ ! -f out/web/NejiKikaku.wasm || ! -f out/web-test/NejiKikaku.wasm || ! -f out/web-table/NejiKikaku.wasm ||
      ! -f build-web/tests/scenario_json.js ]]; then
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
# The table's cases as the C++ reader reads them, with the page's expectations.
source scripts/web-env.sh
table=build-web/scenarios.json
"$NEJI_NODE" "${NEJI_NODE_FLAGS[@]}" build-web/tests/scenario_json.js > "$table"
# Debian's python3, which has python3-selenium (the python3 first on PATH may be another one).
exec /usr/bin/python3 tests/ui/web/test_web.py out/web out/web-test out/web-table "$table" --shots "$shots" "$@"
