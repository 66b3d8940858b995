#!/usr/bin/env bash
# Runs the DPI tests once at each of 96, 120, 144 and 192 dpi in one wine prefix whose screen holds
# the window at 192 dpi; then on the screen of a 1366 x 768 laptop, in a prefix and display of
# its own with a window manager and a 40-pixel panel along the bottom (wine-env.sh --panel),
# at 120 and 144 dpi, where the window must take a smaller scale to fit the work area; and on
# an 800 x 600 screen with the panel at 96 dpi, which the window does not fit at all. Wine
# takes the DPI from HKCU\Control Panel\Desktop LogPixels when a process starts; NEJI_TEST_DPI
# tells the program which one it should have got. With NEJI_DPI_SHOTS set, the screenshots the
# program leaves there become dpi-<dpi>.png and laptop-<dpi>.png; with NEJI_PROGRAM_EXE set too,
# the program itself on the laptop's whole screen, screen-laptop-<dpi>.png.
#   run_per_dpi.sh TESTS.exe [GTEST-ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../scripts/time-scale.sh"
laptop_test=Win32Dpi.OnALaptopScreenTheWholeWindowFitsTheWorkArea
small_test=Win32Dpi.OnAScreenSmallerThanTheWindowItKeepsItsSizeWithItsCaptionInTheWorkArea
if [[ ${NEJI_WINE_ENV:-} != 1 ]]; then
  status=0
  bash "$here/../../windows/wine-env.sh" --screen 1600x1400 --timeout 280 --shell bash "$0" --large "$@" || status=1
  bash "$here/../../windows/wine-env.sh" --wm --panel 40 --screen 1366x768 --timeout 200 --shell bash "$0" --laptop "$@" ||
    status=1
  bash "$here/../../windows/wine-env.sh" --wm --panel 40 --screen 800x600 --timeout 120 --shell bash "$0" --small "$@" ||
    status=1
  exit "$status"
fi
phase=$1
program=$2
shift 2
[[ -n ${NEJI_DPI_SHOTS:-} ]] && mkdir -p "$NEJI_DPI_SHOTS"
status=0
# keep_shot NAME: the BMP the program left, as a PNG.
keep_shot() {
  local shot=${NEJI_DPI_SHOTS:-}/$1.bmp
  if [[ -n ${NEJI_DPI_SHOTS:-} && -f $shot ]]; then
    convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
    echo "screenshot: ${shot%.bmp}.png"
  fi
}
set_dpi() {
  "$NEJI_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
if [[ $phase == --large ]]; then
  for dpi in 96 120 144 192; do
    echo "== $dpi dpi"
    set_dpi "$dpi"
    NEJI_TEST_DPI=$dpi "$NEJI_WINE" "$program" --gtest_filter="-$laptop_test:$small_test" "$@" || status=1
    keep_shot "dpi-$dpi"
  done
  exit "$status"
fi

# screen_shot DPI: the program itself (NEJI_PROGRAM_EXE) as it opens there, the whole screen
# with the panel, as screen-laptop-DPI.png; then closed.
screen_shot() {
  [[ -n ${NEJI_DPI_SHOTS:-} && -n ${NEJI_PROGRAM_EXE:-} ]] || return 0
  "$NEJI_WINE" "$NEJI_PROGRAM_EXE" >/dev/null 2>&1 &
  local pid=$! window="" end
  end=$(neji_deadline 30)
  while neji_before "$end"; do
    window=$(xdotool search --onlyvisible --name '^ネジ規格$' 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    sleep 0.2
  done
  if [[ -n $window ]]; then
    sleep 1.5  # its first frames
    import -silent -window root "$NEJI_DPI_SHOTS/screen-laptop-$1.png" && echo "screenshot: $NEJI_DPI_SHOTS/screen-laptop-$1.png"
    wmctrl -i -c "$window"
  else
    echo "run_per_dpi: the program's window did not appear" >&2
    status=1
  fi
  timeout "$(neji_scaled 30)" tail --pid="$pid" -f /dev/null || kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

if [[ $phase == --small ]]; then
  echo "== an 800 x 600 screen with a 40-pixel taskbar, 96 dpi"
  "$NEJI_WINE" "$program" --gtest_filter="$small_test" "$@" || status=1
  exit "$status"
fi

for dpi in 120 144; do
  echo "== a 1366 x 768 laptop with a 40-pixel taskbar, $dpi dpi"
  set_dpi "$dpi"
  NEJI_TEST_DPI=$dpi "$NEJI_WINE" "$program" --gtest_filter="$laptop_test" "$@" || status=1
  keep_shot "laptop-$dpi"
  screen_shot "$dpi"
done
exit "$status"
