#!/usr/bin/env bash
# Builds the Debian package: out/<package>_<version>_<architecture>.deb.
# Packs the installed files of the Linux program's tree, build/ (scripts/build-linux.sh: the
# release flags, Debian's hardening included), with CPack. Every file in the package is dated
# SOURCE_DATE_EPOCH, the commit's time (scripts/release-env.sh), so that the same commit gives
# the same package.
#
#   package.sh           builds the tree first (installing what that needs), then packs it
#   package.sh --built   packs the tree as it is, built and tested already (scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=ON
case "${1:-}" in
  "") ;;
  --built) build=OFF ;;
  *) echo "usage: $0 [--built]" >&2; exit 2 ;;
esac

if [[ $build == ON ]]; then
  bash scripts/build-linux.sh
fi
[[ -f build/CPackConfig.cmake ]] || { echo "package: build/ has no built program (scripts/build-linux.sh)" >&2; exit 1; }
source scripts/release-env.sh

# A package left from an earlier run must not be taken for this one.
rm -f build/*.deb
(cd build && cpack -G DEB >/dev/null)

mkdir -p out
deb=$(find build -maxdepth 1 -name '*.deb' -print -quit)
[ -n "$deb" ] || { echo "package: cpack made no package" >&2; exit 1; }
mv -f "$deb" out/
echo "package: out/$(basename "$deb")"
