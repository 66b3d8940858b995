#!/usr/bin/env bash
# Packs the Windows program for download, into out/windows/:
#   NejiKikaku-<version>-x64-setup.exe     the installer (NSIS, 64-bit): per user, no
#                                          administrator rights, Start-menu and uninstall
#                                          entries, upgrades in place, /S for silent use
#   NejiKikaku-<version>-x64-portable.zip  NejiKikaku-<version>/ with the 64-bit exe,
#                                          LICENSE.txt and ReadMe.txt
#   NejiKikaku-<version>-x86.exe           the 32-bit program, for old 32-bit Windows: one
#                                          file, used as it is
# The version is the project's (scripts/version.sh), the one the exes were built with. Installs
# what it needs (scripts/setup.sh) and builds the exes (scripts/build-windows.sh) when they are
# missing or older than a source. With NEJI_SIGN_PKCS12 set, every exe it ships is signed
# (scripts/sign-windows.sh).
#
#   package-windows.sh [--out DIR] [--x64-only]
#       --out       another output folder
#       --x64-only  only the installer and the zip, of the 64-bit program (the installer test's
#                   newer build needs no more)
# The text files are UTF-8 with a byte-order mark and CRLF line ends, so that every Notepad
# shows their Japanese. Every file in the installer and the zip is dated SOURCE_DATE_EPOCH,
# the commit's time (scripts/release-env.sh), so that the same commit gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

version=$(bash scripts/version.sh)
out=out/windows
arches=(x86_64 i686)
while (($#)); do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --x64-only) arches=(x86_64); shift ;;
    *) echo "usage: $0 [--out DIR] [--x64-only]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh --windows >/dev/null
source scripts/release-env.sh

# Anything an exe is made of, newer than the exe, means it is stale. The installer's own
# files are not part of it.
for arch in "${arches[@]}"; do
  exe=out/windows/$arch/NejiKikaku.exe
  if [[ ! -f $exe ]] || [[ -n $(find src resources cmake CMakeLists.txt -path resources/installer -prune \
                                    -o -type f -newer "$exe" -print -quit) ]]; then
    echo "package-windows: building the exes"
    if ((${#arches[@]} == 1)); then
      bash scripts/build-windows.sh --arch x86_64
    else
      bash scripts/build-windows.sh
    fi
    break
  fi
done
# What is shipped says this version of itself, among the rest that tests/windows/check_exe.py
# reads back.
for arch in "${arches[@]}"; do
  python3 tests/windows/check_exe.py --arch "$arch" --version "$version" "out/windows/$arch/NejiKikaku.exe" >/dev/null
done

mkdir -p "$out"
stage=$(mktemp -d)
art=$(mktemp -d)
wizard=$art/wizard.bmp
trap 'rm -rf "$stage" "$art"' EXIT
# windows_text SOURCE DEST: the text with a byte-order mark and CRLF line ends.
windows_text() {
  { printf '\xef\xbb\xbf'; sed -e "s/@VERSION@/$version/g" -e 's/\r$//' -e 's/$/\r/' "$1"; } >"$2"
}
windows_text LICENSE "$stage/LICENSE.txt"
windows_text resources/installer/ReadMe.txt.in "$stage/ReadMe.txt"
cp out/windows/x86_64/NejiKikaku.exe "$stage/NejiKikaku.exe"
bash scripts/sign-windows.sh "$stage/NejiKikaku.exe"
# The finish page's picture: the program's icon, not NSIS's own picture (outside the stage,
# whose files are the zip's).
python3 scripts/make_installer_bitmap.py resources/icons/hicolor/128x128/apps/neji-kikaku.png "$wizard"
# The installer keeps each file's name and date, and the installed files get it: the commit's time.
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/* "$wizard"

setup=$out/NejiKikaku-$version-x64-setup.exe
nsis=(makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DICON="$ROOT/resources/MAINICON.ico" -DWIZARD="$wizard"
      -DSIGN="$ROOT/scripts/sign-windows.sh")
# First the uninstaller, with a version record of its own (signed by SIGN), then the installer,
# which copies it like the other files (and is signed by SIGN too).
"${nsis[@]}" -DUNINSTALLER_OUT="$art/Uninstall.exe" -DOUTFILE="$art/uninstaller-maker.exe" \
  resources/installer/NejiKikaku.nsi
touch -d "@$SOURCE_DATE_EPOCH" "$art/Uninstall.exe"
"${nsis[@]}" -DEXE="$stage/NejiKikaku.exe" -DLICENSE="$stage/LICENSE.txt" -DUNINSTALLER="$art/Uninstall.exe" \
  -DOUTFILE="$(realpath "$setup")" resources/installer/NejiKikaku.nsi
echo "package-windows: $setup"

if [[ " ${arches[*]} " == *" i686 "* ]]; then
  x86=$out/NejiKikaku-$version-x86.exe
  cp out/windows/i686/NejiKikaku.exe "$x86.part"
  bash scripts/sign-windows.sh "$x86.part"
  mv -f "$x86.part" "$x86"
  echo "package-windows: $x86"
fi

zip=$out/NejiKikaku-$version-x64-portable.zip
python3 scripts/zip-folder.py "$stage" "NejiKikaku-$version" "$zip"
echo "package-windows: $zip"
