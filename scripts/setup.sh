#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program needs.
# Safe to run again: apt-get skips what is already there.
#   setup.sh             everything: the Linux program and the Windows program
#   setup.sh --windows   only what cross-building and testing the Windows program needs
#   setup.sh --web       only what building and testing the browser program needs
#   setup.sh --only P... only the packages P... (for scripts that need a few)
set -euo pipefail

PACKAGES=(
  # build
  build-essential g++ clang cmake ninja-build git pkg-config
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libqt6test6 libgl-dev libxcb1-dev
  # the first-frame bench (bench/first_frame) watches the window through the DAMAGE extension
  libxcb-damage0-dev
  libjpeg62-turbo-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  xvfb xauth xdotool openbox x11-utils wmctrl imagemagick xclip hyperfine python3
  # desktop tests: Xft.dpi (xrdb), a session bus and AT-SPI for the screen-reader check;
  # dbus-launch, which the start test keeps the program from autolaunching where there is no bus
  x11-xserver-utils dbus at-spi2-core python3-pyatspi dbus-x11
  # Qt's Wayland plugin, which the package recommends: the start test shows that a Wayland
  # desktop beside the X display named does not take the window
  qt6-wayland
  # the Debian package and its checks
  dpkg-dev file lintian appstream
  # fonts: Japanese text needs a CJK font
  fonts-ipafont-gothic fonts-dejavu-core
)
# The Windows program: mingw-w64 cross compilers (posix thread model), GoogleTest's sources,
# wine64 on a virtual display for running the 64-bit exe and its tests, NSIS for its
# installer, and osslsigncode (with openssl for the test's certificate) for the code-signing
# step a maintainer can switch on.
WINDOWS_PACKAGES=(
  cmake ninja-build g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64
  googletest
  wine wine64 xvfb xauth openbox xdotool wmctrl x11-utils imagemagick fonts-noto-cjk python3
  nsis osslsigncode openssl
  # the installer's pages by hand in Japanese and English: the test makes those locales (localedef)
  locales
)
# The browser program: Debian's emscripten (its JS optimizer needs node-acorn), GoogleTest's
# sources for the tests under node, and headless Chromium driven by Selenium (Pillow reads
# the pixels of its screenshots where a test looks at the focus indicator).
WEB_PACKAGES=(
  cmake ninja-build emscripten node-acorn nodejs googletest
  chromium chromium-driver python3-selenium python3-pil fonts-ipafont-gothic fonts-dejavu-core
)
if [[ ${1:-} == --windows ]]; then
  PACKAGES=("${WINDOWS_PACKAGES[@]}")
elif [[ ${1:-} == --web ]]; then
  PACKAGES=("${WEB_PACKAGES[@]}")
elif [[ ${1:-} == --only ]]; then
  PACKAGES=("${@:2}")
else
  PACKAGES+=("${WINDOWS_PACKAGES[@]}" "${WEB_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "setup: all packages present"
