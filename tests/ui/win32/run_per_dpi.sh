#!/usr/bin/env bash
# Runs the DPI tests once at each of 96, 120, 144 and 192 dpi in one wine prefix whose screen holds
# the window at 192 dpi. Wine takes the DPI from HKCU\Control Panel\Desktop LogPixels when a
# process starts; NEJI_TEST_DPI tells the program which one it should have got. With
# NEJI_DPI_SHOTS set, the screenshots the program leaves there become dpi-<dpi>.png.
#   run_per_dpi.sh TESTS.exe [GTEST-ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${NEJI_WINE_ENV:-} != 1 ]]; then
  exec bash "$here/../../windows/wine-env.sh" --screen 1600x1400 --timeout 280 --shell bash "$0" "$@"
fi
program=$1
shift
[[ -n ${NEJI_DPI_SHOTS:-} ]] && mkdir -p "$NEJI_DPI_SHOTS"
status=0
for dpi in 96 120 144 192; do
  echo "== $dpi dpi"
  "$NEJI_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  NEJI_TEST_DPI=$dpi "$NEJI_WINE" "$program" "$@" || status=1
  shot=${NEJI_DPI_SHOTS:-}/dpi-$dpi.bmp
  if [[ -n ${NEJI_DPI_SHOTS:-} && -f $shot ]]; then
    convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
    echo "screenshot: ${shot%.bmp}.png"
  fi
done
exit "$status"
