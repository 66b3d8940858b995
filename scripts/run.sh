#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it. Where no display exists (no
# $DISPLAY), the program runs on a virtual X display instead: a screenshot of its window is
# saved to out/screenshot.png, and the program is closed again.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc 2>/dev/null || echo 2)

bash scripts/setup.sh
# The program's one tree, with the release flags (the one the tests and the package use).
JOBS=$JOBS bash scripts/build-linux.sh

if [ -n "${DISPLAY:-}" ]; then
  exec ./build/NejiKikaku
fi

echo "run: no display; starting the program on a virtual one"
mkdir -p out
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
work=$(mktemp -d)
wm=""
PRIVATE_DISPLAY_PID=""
cleanup() {
  for pid in $wm $PRIVATE_DISPLAY_PID; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# A display of its own, so that the screenshot and the close below reach only this program.
source scripts/private-display.sh
start_private_display "$work" -screen 0 1024x768x24 || { echo "run: no virtual display could be started" >&2; exit 1; }
display=$DISPLAY
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do DISPLAY=$display wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

DISPLAY=$display ./build/NejiKikaku &
app=$!
win=""
for _ in $(seq 100); do
  win=$(DISPLAY=$display xdotool search --name '^ネジ規格$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
if [ -z "$win" ]; then
  echo "run: the window did not appear" >&2
  kill "$app" 2>/dev/null || true
  exit 1
fi
sleep 1
DISPLAY=$display /usr/bin/import -window root out/screenshot.png
echo "run: the window is up; screenshot saved to out/screenshot.png"
# Close it the way a user does: the window manager asks the window to close.
DISPLAY=$display wmctrl -i -c "$win"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
  echo "run: the program did not end after its window was closed" >&2
  kill "$app"
  exit 1
fi
status=0
wait "$app" || status=$?
echo "run: the program ended with exit code $status"
