#!/usr/bin/env bash
# Puts the downloads together in out/release/ from what the build and packaging steps wrote,
# and their checksums beside them:
#   neji-kikaku_<version>_amd64.deb        the Debian package (scripts/package.sh)
#   NejiKikaku-<version>-x64-setup.exe     the Windows installer   (scripts/package-windows.sh)
#   NejiKikaku-<version>-x64-portable.zip  the portable Windows program
#   NejiKikaku-<version>-x86.exe           the 32-bit Windows program, for old 32-bit Windows
#                                          (scripts/build-windows.sh)
#   NejiKikaku-<version>-web.zip           the browser program's site, in the folder
#                                          NejiKikaku-<version>-web/ (scripts/build-web.sh)
#   SHA256SUMS                             their SHA-256 digests: sha256sum -c SHA256SUMS
# Builds nothing: a download that is missing is an error. The files are the same bytes from
# the same commit (scripts/release-env.sh; tests/reproducible.sh checks it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/release-env.sh
v=$NEJI_VERSION
release=out/release

sources=(
  "out/neji-kikaku_${v}_amd64.deb"
  "out/windows/NejiKikaku-$v-x64-setup.exe"
  "out/windows/NejiKikaku-$v-x64-portable.zip"
  "out/windows/i686/NejiKikaku.exe"
  out/web/index.html
)
for file in "${sources[@]}"; do
  [[ -f $file ]] || { echo "release-files: $file is missing (build and pack first: scripts/release.sh)" >&2; exit 1; }
done

rm -rf "$release"
mkdir -p "$release"
cp "out/neji-kikaku_${v}_amd64.deb" "out/windows/NejiKikaku-$v-x64-setup.exe" \
  "out/windows/NejiKikaku-$v-x64-portable.zip" "$release/"
cp out/windows/i686/NejiKikaku.exe "$release/NejiKikaku-$v-x86.exe"
python3 scripts/zip-folder.py out/web "NejiKikaku-$v-web" "$release/NejiKikaku-$v-web.zip"
(cd "$release" && LC_ALL=C ls | grep -vx SHA256SUMS | xargs sha256sum >SHA256SUMS && sha256sum --quiet -c SHA256SUMS)
echo "release-files: $release/"
(cd "$release" && ls -l --time-style=+ | awk 'NR > 1 {printf "  %-40s %9d bytes\n", $NF, $5}')
