#!/usr/bin/env bash
# A virtual X display of one's own. Xvfb picks a display number that no server holds and
# writes it to a file descriptor once it accepts connections (-displayfd), so a script never
# guesses a number and never talks to, screenshots or closes windows on somebody else's server.
# The server does not listen on TCP.
#
#   private-display.sh [XVFB-OPTION...] -- COMMAND [ARG...]
#       runs COMMAND with DISPLAY set to a new display, ends the server afterwards and exits
#       with COMMAND's exit code (2 when no display could be started).
#
#   source scripts/private-display.sh
#   start_private_display FOLDER [XVFB-OPTION...]
#       starts a server, exports DISPLAY and sets PRIVATE_DISPLAY_PID (the caller ends that
#       process in its own clean-up); Xvfb's messages go to FOLDER/xvfb.log. Returns non-zero,
#       with Xvfb's messages on stderr, when the server does not come up within 10 s times
#       the tests' time factor (scripts/time-scale.sh).
#
# XVFB-OPTIONs are Xvfb's own, for example -screen 0 1280x1024x24 -dpi 96 -noreset.

# (return when sourced, exit when run)
source "$(dirname "${BASH_SOURCE[0]}")/time-scale.sh" || return 2 2>/dev/null || exit 2

start_private_display() {
    local folder=${1:?start_private_display FOLDER [XVFB-OPTION...]}
    shift
    PRIVATE_DISPLAY_PID=""
    if ! command -v Xvfb >/dev/null; then
        echo "private-display: Xvfb is not installed (package xvfb)" >&2
        return 2
    fi
    : >"$folder/display"
    Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    PRIVATE_DISPLAY_PID=$!
    local number="" end
    end=$(neji_deadline 10)
    while neji_before "$end"; do
        # The number is written with its line end in one go once the server is ready.
        if [[ $(wc -l <"$folder/display") -ge 1 ]]; then
            number=$(tr -dc 0-9 <"$folder/display")
            break
        fi
        kill -0 "$PRIVATE_DISPLAY_PID" 2>/dev/null || break
        sleep 0.05
    done
    if [[ -z $number ]]; then
        tail -n 20 "$folder/xvfb.log" >&2
        echo "private-display: Xvfb did not start" >&2
        kill "$PRIVATE_DISPLAY_PID" 2>/dev/null || true
        wait "$PRIVATE_DISPLAY_PID" 2>/dev/null || true
        PRIVATE_DISPLAY_PID=""
        return 1
    fi
    export DISPLAY=":$number"
}

# Run as a command rather than sourced.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    options=()
    while (($#)) && [[ $1 != -- ]]; do
        options+=("$1")
        shift
    done
    if (($# < 2)); then
        sed -n '2,19p' "$0" >&2
        exit 2
    fi
    shift
    folder=$(mktemp -d "${TMPDIR:-/tmp}/neji-display.XXXXXX")
    cleanup() {
        if [[ -n ${PRIVATE_DISPLAY_PID:-} ]]; then
            kill "$PRIVATE_DISPLAY_PID" 2>/dev/null || true
            wait "$PRIVATE_DISPLAY_PID" 2>/dev/null || true
        fi
        rm -rf "$folder"
    }
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    start_private_display "$folder" "${options[@]}" || exit 2
    status=0
    "$@" || status=$?
    exit "$status"
fi
