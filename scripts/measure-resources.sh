#!/usr/bin/env bash
# Measures the real program in a virtual X display: time from start to its first shown frame,
# resident memory at the main menu and after a run, and the CPU it uses while a menu waits for
# a key. Needs the build (scripts/setup.sh) and xvfb and xdotool.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
binary="$here/build/nopeustesti"
work="$(mktemp -d)"
cleanup() {
  [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

cd "$work"
start_ns=$(date +%s%N)
"$binary" &
program=$!
# Poll quickly: xdotool's own --sync waits half a second between its looks.
window=""
while [ -z "$window" ]; do
  window=$(xdotool search --onlyvisible --pid "$program" --name Nopeustesti 2>/dev/null | head -n 1) || true
  [ -n "$window" ] || sleep 0.005
done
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
