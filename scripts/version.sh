#!/usr/bin/env bash
# The project's version, from the one place it is written: `project(NejiKikaku VERSION …)` in
# CMakeLists.txt. The build makes every file that states the version from it (the exes'
# version records and manifests, the desktop entry, the AppStream release, the manual page, the
# Debian package and changelog, the web manifest and the service worker's cache name, and what
# --version prints); the scripts and the tests that need it outside the build ask this script.
#
#   version.sh            prints it, MAJOR.MINOR.PATCH
#   version.sh --set V    writes V there instead (a new release, or the tests' clone at
#                         another version)
set -euo pipefail
cmakelists="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/CMakeLists.txt"
pattern='^project(NejiKikaku VERSION \([0-9][0-9.]*\)\b.*'

case "${1:-}" in
  "")
    version=$(sed -n "s/$pattern/\1/p" "$cmakelists")
    [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
      { echo "version.sh: no MAJOR.MINOR.PATCH in project(NejiKikaku VERSION …) of $cmakelists" >&2; exit 1; }
    echo "$version"
    ;;
  --set)
    version=${2:-}
    [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ && $# -eq 2 ]] ||
      { echo "usage: $0 --set MAJOR.MINOR.PATCH" >&2; exit 2; }
    sed -i "s/^\(project(NejiKikaku VERSION \)[0-9][0-9.]*/\1$version/" "$cmakelists"
    [[ $(bash "${BASH_SOURCE[0]}") == "$version" ]] || { echo "version.sh: could not set the version in $cmakelists" >&2; exit 1; }
    ;;
  *)
    echo "usage: $0 [--set MAJOR.MINOR.PATCH]" >&2
    exit 2
    ;;
esac
