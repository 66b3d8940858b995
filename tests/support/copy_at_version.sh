#!/usr/bin/env bash
# A copy of the working tree at another version, for the tests that show that everything built
# says the version written in CMakeLists.txt: the files git knows of and the new ones it does
# not ignore, as they are now (uncommitted changes included, build folders and out/ left out),
# with project()'s version set to VERSION (scripts/version.sh --set).
#
#   copy_at_version.sh VERSION DIR      DIR must not exist yet
set -euo pipefail
version=${1:?usage: copy_at_version.sh VERSION DIR}
dir=${2:?usage: copy_at_version.sh VERSION DIR}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[[ ! -e $dir ]] || { echo "copy_at_version.sh: $dir exists" >&2; exit 2; }
mkdir -p "$dir"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do if [[ -e $file ]]; then printf '%s\0' "$file"; fi; done |
  tar --null -T - -cf -) | tar -C "$dir" -xf -
bash "$dir/scripts/version.sh" --set "$version"
echo "copy_at_version.sh: $dir, version $(bash "$dir/scripts/version.sh")"
