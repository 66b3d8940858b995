#!/usr/bin/env bash
# Writes the service worker (sw.js) of a site folder from resources/web/sw.js.in: the cache
# name from the version (VERSION, or scripts/version.sh's) and the digest of all the site's
# files, and each file with the SHA-256 of its bytes,
# so that the worker keeps a file only when the server gave it this build's bytes. The
# double-size drawings (name@2x.ext) are listed apart: the worker keeps them only for a
# screen that shows them. Run by build-web.sh once the folder holds everything else.
#
#   seal-web.sh SITE-FOLDER
set -euo pipefail
site=${1:?usage: seal-web.sh SITE-FOLDER}
template="$(cd "$(dirname "$0")/.." && pwd)/resources/web/sw.js.in"
cd "$site"
files=$(find . -type f ! -name sw.js | sed 's|^\./||' | LC_ALL=C sort)
digest=$(sha256sum $files | sha256sum | cut -c1-16)
# entries PATTERN: 'path': 'sha256' for the files whose name matches (grep -E), or does not (-v).
entries() {
  local file
  for file in $files; do
    local name=$file
    [[ $file == index.html ]] && name=./
    printf "  '%s': '%s',\n" "$name" "$(sha256sum "$file" | cut -d' ' -f1)"
  done
}
always=$(files=$(grep -v '@2x\.' <<<"$files" || true) entries)
drawn=$(files=$(grep '@2x\.' <<<"$files" || true) entries)
# index.html is served as the folder itself too: both are kept.
always=$(printf "%s\n  'index.html': '%s'," "$always" "$(sha256sum index.html | cut -d' ' -f1)")
VERSION=${VERSION:-$(bash "$(dirname "$template")/../../scripts/version.sh")} DIGEST=$digest ALWAYS=$always DRAWN=$drawn /usr/bin/python3 - "$template" > sw.js <<'PY'
import os, sys
text = open(sys.argv[1], encoding="utf-8").read()
for key in ("VERSION", "DIGEST", "ALWAYS", "DRAWN"):
    text = text.replace("@%s@" % key, os.environ[key])
sys.stdout.write(text)
PY
