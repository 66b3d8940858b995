#!/usr/bin/env bash
# Packs the 64-bit Windows program for download, into out/windows/:
#   NejiKikaku-<version>-x64-setup.exe     the installer (NSIS, 64-bit): per user, no
#                                          administrator rights, Start-menu and uninstall
#                                          entries, upgrades in place, /S for silent use
#   NejiKikaku-<version>-x64-portable.zip  NejiKikaku-<version>/ with the exe, LICENSE.txt
#                                          and ReadMe.txt
# The version is the project's (CMakeLists.txt). Installs what it needs (scripts/setup.sh)
# and builds the exes (scripts/build-windows.sh) when they are missing or older than a source.
#
#   package-windows.sh [--version V] [--out DIR]
#       --version  another version number (the installer test builds a newer one this way)
#       --out      another output folder
# The text files are UTF-8 with a byte-order mark and CRLF line ends, so that every Notepad
# shows their Japanese. Every file in the installer and the zip is dated SOURCE_DATE_EPOCH,
# the commit's time (scripts/release-env.sh), so that the same commit gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

version=$(sed -n 's/^project(NejiKikaku VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out=out/windows
while (($#)); do
  case "$1" in
    --version) version=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--version V] [--out DIR]" >&2; exit 2 ;;
  esac
done
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  { echo "package-windows: the version '$version' is not MAJOR.MINOR.PATCH" >&2; exit 2; }

bash scripts/setup.sh --windows >/dev/null
source scripts/release-env.sh

exe=out/windows/x86_64/NejiKikaku.exe
# Anything the exe is made of, newer than the exe, means it is stale. The installer's own
# files are not part of it.
if [[ ! -f $exe ]] || [[ -n $(find src resources cmake CMakeLists.txt -path resources/installer -prune \
                                  -o -type f -newer "$exe" -print -quit) ]]; then
  echo "package-windows: building the exes"
  bash scripts/build-windows.sh
fi

mkdir -p "$out"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# windows_text SOURCE DEST: the text with a byte-order mark and CRLF line ends.
windows_text() {
  { printf '\xef\xbb\xbf'; sed -e "s/@VERSION@/$version/g" -e 's/\r$//' -e 's/$/\r/' "$1"; } >"$2"
}
windows_text LICENSE "$stage/LICENSE.txt"
windows_text resources/installer/ReadMe.txt.in "$stage/ReadMe.txt"
cp "$exe" "$stage/NejiKikaku.exe"
# The installer keeps each file's date, and the installed files get it: the commit's time.
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*

setup=$out/NejiKikaku-$version-x64-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DEXE="$stage/NejiKikaku.exe" \
  -DLICENSE="$stage/LICENSE.txt" -DICON="$ROOT/resources/MAINICON.ico" -DOUTFILE="$(realpath "$setup")" \
  resources/installer/NejiKikaku.nsi
echo "package-windows: $setup"

zip=$out/NejiKikaku-$version-x64-portable.zip
python3 scripts/zip-folder.py "$stage" "NejiKikaku-$version" "$zip"
echo "package-windows: $zip"
