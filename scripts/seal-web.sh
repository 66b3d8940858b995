#!/usr/bin/env bash
# Writes the service worker (sw.js) of a site folder from resources/web/sw.js.in: the cache
# name from the version (VERSION, or scripts/version.sh's) and the digest of all the site's
# files, and each file with the SHA-256 of its bytes, its type and its size,
# so that the worker keeps a file only with this build's bytes, and under the type it must have. The
# double-size drawings (name@2x.ext) are listed apart: the worker keeps them only for a
# screen that shows them. Run by build-web.sh once the folder holds everything else.
#
#   seal-web.sh SITE-FOLDER
set -euo pipefail
shopt -s inherit_errexit
site=${1:?usage: seal-web.sh SITE-FOLDER}
template="$(cd "$(dirname "$0")/.." && pwd)/resources/web/sw.js.in"
cd "$site"
files=$(find . -type f ! -name sw.js | sed 's|^\./||' | LC_ALL=C sort)
digest=$(sha256sum $files | sha256sum | cut -c1-16)
# The type each kind of file is kept and served with, whatever the server says.
type_of() {
  case $1 in
    *.html) echo 'text/html; charset=utf-8' ;;
    *.js) echo 'text/javascript; charset=utf-8' ;;
    *.css) echo 'text/css; charset=utf-8' ;;
    *.wasm) echo 'application/wasm' ;;
    *.webmanifest) echo 'application/manifest+json' ;;
    *.jpg) echo 'image/jpeg' ;;
    *.png) echo 'image/png' ;;
    *.svg) echo 'image/svg+xml' ;;
    *) echo "seal-web: no type for $1" >&2; return 1 ;;
  esac
}
# entry NAME FILE: 'name': ['sha256', 'type', size], for the worker's lists.
entry() {
  local type
  type=$(type_of "$2")
  printf "  '%s': ['%s', '%s', %d],\n" "$1" "$(sha256sum "$2" | cut -d' ' -f1)" "$type" "$(stat -c %s "$2")"
}
# entries: the entries of the files in $files (index.html is served as the folder itself too).
entries() {
  local file
  for file in $files; do
    [[ $file == index.html ]] && entry ./ "$file"
    entry "$file" "$file"
  done
}
always=$(files=$(grep -v '@2x\.' <<<"$files" || true) entries)
drawn=$(files=$(grep '@2x\.' <<<"$files" || true) entries)
VERSION=${VERSION:-$(bash "$(dirname "$template")/../../scripts/version.sh")} DIGEST=$digest ALWAYS=$always DRAWN=$drawn /usr/bin/python3 - "$template" > sw.js <<'PY'
import os, sys
text = open(sys.argv[1], encoding="utf-8").read()
for key in ("VERSION", "DIGEST", "ALWAYS", "DRAWN"):
    text = text.replace("@%s@" % key, os.environ[key])
sys.stdout.write(text)
PY
