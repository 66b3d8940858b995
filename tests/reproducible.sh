#!/usr/bin/env bash
# The downloads are the same bytes however they come to be: the release steps run a second time
# in a copy of the checkout at another path, at another time, with another umask, time zone,
# locale and number of parallel jobs, and without the tests, and every download of out/release/ (the
# .deb, the Windows installer, the portable zip, the 32-bit exe, the site's zip,
# SHA256SUMS) and every file of the site out/web/ must be the same as the first run's (cmp).
# Each of the three programs is built once more for it (the Linux program with its package,
# both Windows exes with the installer and the zip, the browser program with its site); the
# tests of the first run are not repeated.
#
#   reproducible.sh      compares with out/release/ and out/web/ of this checkout, which
#                        scripts/test.sh wrote just before
#   reproducible.sh --build FOLDER     only the second run, in a copy made in FOLDER (new or
#                                      empty): it needs nothing of the first, so the test
#                                      command runs it beside its other stages
#   reproducible.sh --compare FOLDER   only the comparison, with the copy in FOLDER
# The copy holds the files git knows of (committed, changed or new but not ignored) and is
# built with the first run's SOURCE_DATE_EPOCH, since it has no history of its own. It is
# removed when everything is the same and kept for a look (diffoscope) when not.
# Prints "reproducible: N files compared, N identical" and exits 1 on a difference.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
source scripts/release-env.sh
started=$SECONDS
build=1 compare=1 work=""
case "${1:-}" in
  "") ;;
  --build) compare=0; work=${2:?usage: $0 [--build FOLDER | --compare FOLDER]} ;;
  --compare) build=0; work=${2:?usage: $0 [--build FOLDER | --compare FOLDER]} ;;
  *) echo "usage: $0 [--build FOLDER | --compare FOLDER]" >&2; exit 2 ;;
esac

if ((compare)); then
  for file in out/release/SHA256SUMS out/web/index.html; do
    [[ -f $file ]] || { echo "reproducible: $file is missing: run the release steps first (scripts/test.sh)" >&2; exit 1; }
  done
fi

if [[ -z $work ]]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/neji-reproducible.XXXXXX")
fi
work=$(mkdir -p "$work" && cd "$work" && pwd)
copy=$work/a/second/checkout
if ((build)); then
  mkdir -p "$copy"
  git ls-files -z --cached --others --exclude-standard |
    tar -c --null -T - --ignore-failed-read -f - 2>/dev/null | tar -x -C "$copy" -f -
  echo "reproducible: the release steps again in $copy"

  # Another umask, time zone, locale and job count; the same commit time.
  (
    cd "$copy"
    umask 077
    export TZ=Pacific/Kiritimati LANG=C LC_ALL=C SOURCE_DATE_EPOCH
    export JOBS=$(( $(nproc 2>/dev/null || echo 2) > 2 ? $(nproc) - 1 : 1 ))
    bash scripts/package.sh
    bash scripts/build-windows.sh
    bash scripts/package-windows.sh
    bash scripts/build-web.sh
    bash scripts/release-files.sh
  ) >"$work/steps.log" 2>&1 || { tail -n 40 "$work/steps.log" >&2; echo "reproducible: the release steps failed in the copy ($work)" >&2; exit 1; }
  echo "reproducible: the second run took $((SECONDS - started)) s"
  ((compare)) || exit 0
elif [[ ! -f $copy/out/release/SHA256SUMS ]]; then
  echo "reproducible: $work holds no second run (reproducible.sh --build $work)" >&2
  exit 1
fi

compared=0 identical=0 different=()
# same FOLDER: every file under FOLDER here and in the copy, by name.
same() {
  local list_here list_there name
  list_here=$(cd "$ROOT/$1" && find . -type f | LC_ALL=C sort)
  list_there=$(cd "$copy/$1" && find . -type f | LC_ALL=C sort)
  if [[ $list_here != "$list_there" ]]; then
    different+=("$1: other files: $(diff <(echo "$list_here") <(echo "$list_there") | grep '^[<>]' | paste -sd' ')")
  fi
  while IFS= read -r name; do
    compared=$((compared + 1))
    if [[ -f $copy/$1/$name ]] && cmp -s "$ROOT/$1/$name" "$copy/$1/$name"; then
      identical=$((identical + 1))
    else
      different+=("$1/${name#./}")
    fi
  done <<<"$list_here"
}
same out/release
same out/web

echo "reproducible: $compared files compared ($(find out/release -type f | wc -l) downloads of out/release/," \
  "$(find out/web -type f | wc -l) files of the site), $identical identical; $((SECONDS - started)) s"
if ((${#different[@]})); then
  printf 'reproducible: differs: %s\n' "${different[@]}" >&2
  echo "reproducible: the copy is kept in $work for a look (diffoscope out/release/FILE $copy/out/release/FILE)" >&2
  exit 1
fi
rm -rf "$work"
