#!/usr/bin/env bash
# Everything built says the version written in CMakeLists.txt, and nothing else: a copy of the
# working tree at another version (tests/support/copy_at_version.sh) is built, and each file
# that states a version is read back from what was built, as a user or a tool reads it.
#
#   test_version.sh [--linux] [--windows] [--web] [VERSION]
#
#   --linux    the Qt program's --version; the desktop entry, the AppStream release, the manual
#              page and the changelog as installed; the Debian package's name and Version
#   --windows  both exes (check_exe.py: version record, manifest; the 64-bit one's --version
#              under wine64), the three downloads' names, the zip's folder and ReadMe.txt, the
#              installer's version record and branding (test_installer.py's read-back)
#   --web      the web manifest's version and the service worker's cache name
# Without a part, --linux (the test command's: the installer test builds the 64-bit program at
# another version itself). VERSION defaults to 1.2.3 (1.2.4 where the project is at 1.2.3).
# JOBS sets the parallel compile jobs. Prints PASS or FAIL per check; exits 1 on a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
parts=()
version=""
for arg; do
  case "$arg" in
    --linux|--windows|--web) parts+=("${arg#--}") ;;
    [0-9]*.[0-9]*.[0-9]*) version=$arg ;;
    *) echo "usage: $0 [--linux] [--windows] [--web] [VERSION]" >&2; exit 2 ;;
  esac
done
((${#parts[@]})) || parts=(linux)
project=$(bash scripts/version.sh)
[[ -n $version ]] || { version=1.2.3; [[ $project != 1.2.3 ]] || version=1.2.4; }
[[ $version != "$project" ]] || { echo "test_version.sh: $version is the project's version already" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/neji-version.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy=$work/copy
bash tests/support/copy_at_version.sh "$version" "$copy" >/dev/null
failed=0
# expect NAME GOT WANT
expect() {
  if [[ $2 == "$3" ]]; then echo "PASS  $1: $3"; else echo "FAIL  $1: '$2', want '$3'"; failed=1; fi
}
echo "== a copy of the working tree at $version (the project is at $project)"

for part in "${parts[@]}"; do
  case $part in
  linux)
    echo "== Linux: the Qt program, its installed files, the Debian package"
    build=$copy/build
    cmake -S "$copy" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DNEJI_WITH_QT=ON -DNEJI_TESTS=OFF -DNEJI_BENCH=OFF -DNEJI_E2E=OFF >/dev/null
    cmake --build "$build" -j "$JOBS" >/dev/null
    expect "NejiKikaku --version" "$("$build/NejiKikaku" --version)" "NejiKikaku $version"
    DESTDIR=$work/root cmake --install "$build" >/dev/null
    share=$work/root/usr/share
    expect "desktop entry X-AppVersion" "$(sed -n 's/^X-AppVersion=//p' "$share/applications/neji-kikaku.desktop")" "$version"
    expect "AppStream: the newest release" \
      "$(python3 -c 'import sys, xml.etree.ElementTree as ET; print(ET.parse(sys.argv[1]).find("releases/release").get("version"))' \
         "$share/metainfo/jp.nejikikaku.NejiKikaku.metainfo.xml")" "$version"
    expect "manual page: the .TH line's source" \
      "$(zcat "$share/man/man1/NejiKikaku.1.gz" | sed -n 's/^\.TH [^"]*"[^"]*" "\([^"]*\)".*/\1/p')" "NejiKikaku $version"
    expect "manual page: what --version prints" \
      "$(zcat "$share/man/man1/NejiKikaku.1.gz" | grep -o 'lqNejiKikaku [0-9.]*' | sed 's/^lq//')" "NejiKikaku $version"
    expect "changelog: the newest entry" \
      "$(zcat "$share/doc/neji-kikaku/changelog.gz" | sed -n '1s/^neji-kikaku (\([^)]*\)).*/\1/p')" "$version"
    (cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
    deb=$(cd "$build" && ls neji-kikaku_*.deb)
    expect "Debian package: the file" "$deb" "neji-kikaku_${version}_$(dpkg --print-architecture).deb"
    expect "Debian package: Version" "$(dpkg-deb -f "$build/$deb" Version)" "$version"
    ;;
  windows)
    echo "== Windows: both exes and the downloads"
    (cd "$copy" && JOBS=$JOBS bash scripts/package-windows.sh >/dev/null)
    for arch in i686 x86_64; do
      if python3 tests/windows/check_exe.py --arch "$arch" --version "$version" "$copy/out/windows/$arch/NejiKikaku.exe" \
           >"$work/check.log" 2>&1; then
        echo "PASS  the $arch exe reads back as $version: $(cat "$work/check.log")"
      else
        echo "FAIL  the $arch exe:"; cat "$work/check.log"; failed=1
      fi
    done
    expect "the 64-bit exe under wine64: --version" \
      "$(bash tests/windows/wine-env.sh --timeout 120 -- "$copy/out/windows/x86_64/NejiKikaku.exe" --version 2>/dev/null | tr -d '\r')" \
      "NejiKikaku $version"
    expect "the downloads" "$(cd "$copy/out/windows" && ls -1 NejiKikaku-* | paste -sd ' ')" \
      "NejiKikaku-$version-x64-portable.zip NejiKikaku-$version-x64-setup.exe NejiKikaku-$version-x86.exe"
    python3 - "$copy/out/windows" "$version" "$copy/out/windows/x86_64/NejiKikaku.exe" <<'PY' || failed=1
import os, subprocess, sys, tempfile
sys.path.insert(0, os.path.join("tests", "windows"))
import test_installer
out, version, exe = sys.argv[1:]
with tempfile.TemporaryDirectory() as folder:
    picture = os.path.join(folder, "wizard.bmp")
    subprocess.run([sys.executable, "scripts/make_installer_bitmap.py",
                    "resources/icons/hicolor/128x128/apps/neji-kikaku.png", picture], check=True)
    with open(picture, "rb") as f:
        wizard = f.read()
test_installer.check_downloads(out, version, exe, ["x86_64", "i686"], wizard)
sys.exit(1 if False in test_installer.results else 0)
PY
    ;;
  web)
    echo "== the browser program's site"
    (cd "$copy" && JOBS=$JOBS bash scripts/build-web.sh >/dev/null)
    expect "web manifest: version" \
      "$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' "$copy/out/web/manifest.webmanifest")" "$version"
    expect "service worker: the cache name's version" \
      "$(sed -n "s/^const CACHE = 'neji-kikaku-\([0-9.]*\)-[0-9a-f]*';$/\1/p" "$copy/out/web/sw.js")" "$version"
    ;;
  esac
done
exit $failed
