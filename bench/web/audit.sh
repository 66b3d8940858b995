#!/usr/bin/env bash
# The page's audits: Lighthouse 12 (mobile and desktop) on the site served as the README says
# (python3 -m http.server -d out/web), with Debian's chromium, and axe-core in the page's
# states (axe_states.py). Both come from the npm registry at the versions package.json pins
# (package-lock.json holds the rest), installed into bench/web/node_modules here.
#
#   audit.sh [RUNS]     RUNS Lighthouse runs of each form factor (default 3); prints each run's
#                       four scores and the median performance score
# The reports go to build-web/lighthouse/. Needs out/web and out/web-test (build-web.sh --tests).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
bash scripts/setup.sh --web >/dev/null
source scripts/web-env.sh
if [[ ! -x bench/web/node_modules/.bin/lighthouse || ! -f bench/web/node_modules/axe-core/axe.min.js ]]; then
  (cd bench/web && npm ci --no-audit --no-fund --ignore-scripts)
fi
[[ -f out/web/NejiKikaku.wasm && -f out/web-test/NejiKikaku.wasm ]] || bash scripts/build-web.sh --tests

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server -b 127.0.0.1 -d out/web "$port" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done

mkdir -p build-web/lighthouse
flags="--headless=new --disable-gpu --lang=ja"
[[ $(id -u) -eq 0 ]] && flags+=" --no-sandbox"
echo "== Lighthouse $(bench/web/node_modules/.bin/lighthouse --version) on http://127.0.0.1:$port/, $runs runs each"
for factor in mobile desktop; do
  preset=()
  [[ $factor == desktop ]] && preset=(--preset=desktop)
  for run in $(seq "$runs"); do
    report=build-web/lighthouse/$factor-$run.json
    CHROME_PATH=/usr/bin/chromium "$NEJI_NODE" bench/web/node_modules/.bin/lighthouse "http://127.0.0.1:$port/" \
      "${preset[@]}" --chrome-flags="$flags" --output=json --output-path="$report" --quiet
    "$NEJI_NODE" -e '
      const r = require(process.argv[1]);
      const c = r.categories, a = r.audits;
      const score = (k) => Math.round(c[k].score * 100);
      console.log(process.argv[2].padEnd(8), "performance", score("performance"), " accessibility", score("accessibility"),
        " best practices", score("best-practices"), " SEO", score("seo"),
        "  (FCP", a["first-contentful-paint"].displayValue + ", LCP", a["largest-contentful-paint"].displayValue +
        ", TBT", a["total-blocking-time"].displayValue + ", CLS", a["cumulative-layout-shift"].displayValue + ")");
      const failing = Object.values(r.categories).flatMap((cat) => cat.auditRefs)
        .filter((ref) => ref.weight > 0 && a[ref.id].score !== null && a[ref.id].score < 1 &&
                         !["performance"].includes(ref.group) && a[ref.id].scoreDisplayMode === "binary")
        .map((ref) => ref.id);
      if (failing.length) console.log("         failing:", [...new Set(failing)].join(", "));
    ' "$PWD/$report" "$factor"
  done
  "$NEJI_NODE" -e '
    const scores = process.argv.slice(2).map((f) => Math.round(require(f).categories.performance.score * 100)).sort((a, b) => a - b);
    console.log(process.argv[1].padEnd(8), "median performance", scores[(scores.length - 1) >> 1], "of", scores.join(", "));
  ' "$factor" $(for run in $(seq "$runs"); do echo "$PWD/build-web/lighthouse/$factor-$run.json"; done)
done

echo "== axe-core in the page's states"
/usr/bin/python3 bench/web/axe_states.py out/web out/web-test
