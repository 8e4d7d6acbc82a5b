#!/usr/bin/env bash
# Measures the real program in a virtual X display: time from start to its first shown frame,
# resident memory at the main menu and after a run, and the CPU it uses while a menu waits for
# a key. Needs the build (scripts/setup.sh) and xvfb and xdotool.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
binary="$here/build/nopeustesti"
work="$(mktemp -d)"
source "$here/scripts/xvfb.sh"
trap cleanup EXIT
start_xvfb 1024x768
export DISPLAY="${displays[0]}"

rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

cd "$work"
start_ns=$(date +%s%N)
"$binary" &
program=$!
window=$(window_of "$program" 0.005)
mapped_ns=$(date +%s%N)
echo "start to window shown: $(( (mapped_ns - start_ns) / 1000000 )) ms"
sleep 1
echo "RSS at the main menu: $(rss_kib "$program") KiB"

hz=$(getconf CLK_TCK)
before=$(ticks "$program"); sleep 10; after=$(ticks "$program")
echo "CPU while the main menu waits (10 s): $(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {printf "%.2f", 100 * t / hz / 10}') % of a core"

xdotool windowfocus --sync "$window" key Return
sleep 3
echo "RSS after a run (results screen): $(rss_kib "$program") KiB"
before=$(ticks "$program"); sleep 10; after=$(ticks "$program")
echo "CPU while the save question waits (10 s): $(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {printf "%.2f", 100 * t / hz / 10}') % of a core"
echo "peak RSS: $(awk '/^VmHWM/ {print $2}' "/proc/$program/status") KiB"
xdotool key e Escape Escape
wait "$program" || true
program=""
