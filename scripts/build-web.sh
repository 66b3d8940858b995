#!/usr/bin/env bash
# Builds the browser program with Debian's emscripten, installing what that needs first, and
# puts the site together in out/web/: index.html with the window's first frame already in it
# (scripts/prerender-web.py), the program (NejiKikaku.js and .wasm), the drawing of that frame
# and the double-size drawings it is handed on a HiDPI display, its
# style sheet and start script, the web app manifest, the icons and the service worker. Every
# path in it is relative: serve the folder from any static server, e.g.
#   python3 -m http.server -d out/web
#
#   build-web.sh           the site
#   build-web.sh --tests   also the unit and form tests (build-web/tests, run under node),
#                          the backend test page (out/web-test/) and the site the scenario
#                          table is replayed on (out/web-table/, the program with a reader
#                          of its controls for the harness)
# The build folder is build-web, built with the release flags (Release, no path of the checkout
# in the module: scripts/release-env.sh); the tests run in it and the site is made from it.
# JOBS sets the parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
tests=OFF
case "${1:-}" in
  "") ;;
  --tests) tests=ON ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

bash scripts/setup.sh --web
source scripts/web-env.sh
source scripts/release-env.sh

echo "== browser program (emscripten $(emcc --version | head -n 1 | awk '{print $(NF-1)}'))"
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEJI_TESTS=$tests \
  -DCMAKE_CXX_FLAGS="$NEJI_PREFIX_MAP" \
  -DNEJI_NODE="$NEJI_NODE" -DNEJI_NODE_FLAGS="${NEJI_NODE_FLAGS[*]}" >/dev/null
if [[ $tests == ON ]]; then
  cmake --build build-web -j "$JOBS"
else
  cmake --build build-web -j "$JOBS" --target NejiKikaku
fi

# The program's version: the site's manifest, its cache name and the page's footer say it.
version=$(bash scripts/version.sh)
# site OUT PROGRAM [--first-frame | --first-frame-of SITE]: the site in OUT with the program
# PROGRAM(.js, .wasm); its page's first frame made from its own program's start, or taken from
# the page of SITE (the test page, whose program starts with an error, has the real one's).
site() {
  local out=$1 program=$2
  rm -rf "$out"
  mkdir -p "$out/icons"
  cp resources/web/neji.css resources/web/noscript.css resources/web/start.js "$out/"
  sed "s/@VERSION@/$version/" resources/web/manifest.webmanifest > "$out/manifest.webmanifest"
  # The build of the program, which the page, the module and its script each say, so that the
  # page can tell that they belong together (start.js): the digest of the two files as linked.
  local build
  build=$(cat "$program.js" "$program.wasm" | sha256sum | cut -c1-16)
  sed "s/@VERSION@/$version/; s/@BUILD@/$build/" resources/web/index.html > "$out/index.html"
  cp "$program.js" "$program.wasm" "$out/"
  printf "\nvar nejiModuleBuild = '%s';\n" "$build" >> "$out/NejiKikaku.js"
  /usr/bin/python3 scripts/wasm-build-section.py "$out/NejiKikaku.wasm" "$build"
  # The files the page hands to the program itself (the double-size drawings), beside it.
  local file
  while IFS= read -r file; do
    [[ -n $file ]] && cp "$file" "$out/"
  done < build-web/page-resources.txt
  for size in 48 96 128 256; do
    cp "resources/icons/hicolor/${size}x${size}/apps/neji-kikaku.png" "$out/icons/neji-kikaku-$size.png"
  done
  cp resources/icons/neji-kikaku.svg "$out/icons/neji-kikaku.svg"
  cp resources/web/icons/*.png "$out/icons/"
  # Files to serve, none to run (the linker makes the module executable).
  find "$out" -type f -exec chmod 644 {} +
  # The page's first frame, from the program's own start (not for the page with a damaged
  # drawing, which starts with an error).
  case ${3:-} in
    --first-frame) /usr/bin/python3 scripts/prerender-web.py "$out" ;;
    --first-frame-of)
      local theirs
      theirs=$(sed -n 's/.*<meta name="neji-build" content="\([0-9a-f]*\)">.*/\1/p' "$4/index.html")
      sed "s/$theirs/$build/" "$4/index.html" > "$out/index.html"
      cp "$4/neji.css" "$out/neji.css"
      local drawing
      for drawing in "$4"/*.jpg; do [[ $drawing == *@2x.jpg ]] || cp "$drawing" "$out/"; done
      ;;
  esac
  # The service worker keeps every file of the site, each checked against this build's bytes.
  VERSION=$version bash scripts/seal-web.sh "$out"
  echo "$out: $(find "$out" -type f | wc -l) files, $(du -sk "$out" | cut -f1) KiB"
}
site out/web build-web/NejiKikaku --first-frame
if [[ $tests == ON ]]; then
  site out/web-test build-web/web-test/NejiKikaku --first-frame-of out/web
  site out/web-table build-web/web-table/NejiKikaku --first-frame-of out/web
fi
