#!/usr/bin/env bash
# The release command: on a fresh Debian 12 machine (as root, or with sudo), from a clone of
# the repository, writes every download of the commit's version to out/release/:
#   neji-kikaku_<version>_amd64.deb, NejiKikaku-<version>-x64-setup.exe,
#   NejiKikaku-<version>-x64-portable.zip, NejiKikaku-<version>-x86.exe,
#   NejiKikaku-<version>-web.zip and SHA256SUMS (scripts/release-files.sh).
# It installs what it needs (scripts/setup.sh) and runs the test command (scripts/test.sh),
# which builds each program once, in one tree each with the release flags, tests that tree,
# packs the downloads from it and builds them a second time in a copy of the checkout to show
# that they are the same bytes (tests/reproducible.sh). A failure anywhere writes no release.
#
# A release is made from a commit: with changes that are not committed it stops, since the
# files would not be what the commit they are dated by gives (NEJI_ALLOW_CHANGES=1 goes on).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if [[ -n $(git status --porcelain --untracked-files=no 2>/dev/null) && -z ${NEJI_ALLOW_CHANGES:-} ]]; then
  echo "release: the checkout has changes that are not committed (git status); commit them," \
    "or set NEJI_ALLOW_CHANGES=1 to release them all the same" >&2
  exit 1
fi
source scripts/release-env.sh
echo "release: version $NEJI_VERSION, commit $(git rev-parse --short HEAD 2>/dev/null || echo '?')," \
  "SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'))"

rm -rf out/release
bash scripts/test.sh

(cd out/release && sha256sum -c SHA256SUMS)
echo "release: out/release/"
cat out/release/SHA256SUMS
