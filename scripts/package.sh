#!/usr/bin/env bash
# Builds the Debian package: out/<package>_<version>_<architecture>.deb.
# Installs what the build needs (on Debian, as root or with sudo), builds the program with
# Debian's hardening flags in build-package/ and packs the installed files with CPack.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libxcb1-dev libjpeg62-turbo-dev
  # dpkg-buildflags, and dpkg-shlibdeps (which needs file) for the dependencies
  dpkg-dev file
)
bash scripts/setup.sh --only "${PACKAGES[@]}"

# Debian's hardening flags, bind-now included. CMake reads no CPPFLAGS, so they join the
# compiler flags (they carry _FORTIFY_SOURCE).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

BUILD=build-package
# A fresh build each time: flags or files left from an earlier one must not reach the package.
rm -rf "$BUILD"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DNEJI_TESTS=OFF -DNEJI_BENCH=OFF -DNEJI_E2E=OFF -DNEJI_FUZZ=OFF -DNEJI_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$BUILD" -j "${NEJI_JOBS:-2}"
(cd "$BUILD" && cpack -G DEB >/dev/null)

mkdir -p out
deb=$(find "$BUILD" -maxdepth 1 -name '*.deb' -print -quit)
[ -n "$deb" ] || { echo "package: cpack made no package" >&2; exit 1; }
mv -f "$deb" out/
echo "package: out/$(basename "$deb")"
