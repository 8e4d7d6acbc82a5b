#!/usr/bin/env bash
# What showing the display costs the measured times, in the real window: starts the program in
# a virtual X screen of each size with NOPEUSTESTI_TRACE, has it do some benchmark runs (the
# restart menu's Enter after each), and prints for each phase its measured time (between the
# program's clock readings), the frames the window put on the screen during it and the time the
# measuring thread spent on frames; and the time from the program's start to its first frame.
# The screen sizes take turns, start by start. Needs the build (scripts/setup.sh), xvfb and
# xdotool.
# Usage: scripts/measure-display.sh [starts per screen] [runs per start] [WIDTHxHEIGHT ...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
binary="${NOPEUSTESTI_BINARY:-$here/build/nopeustesti}"
starts="${1:-5}"
runs="${2:-1}"
shift 2 || shift $# || true
screens=("$@")
[ ${#screens[@]} -gt 0 ] || screens=(1024x768 3840x2160)

work="$(mktemp -d)"
source "$here/scripts/xvfb.sh"
trap cleanup EXIT
# One X server per screen size, all at once, so that the runs on the sizes can take turns and
# a change in the machine's other load falls on all of them alike.

# One start of the program: runs from the main menu and then the restart menu, none saved,
# then out through the menus.
one_start() {
  local trace="$1"
  mkdir -p "$work/cwd"
  rm -f "$work/cwd/"*
  cd "$work/cwd"
  date +%s%N > "$trace.start"
  NOPEUSTESTI_TRACE="$trace" "$binary" &
  program=$!
  local window
  window=$(window_of "$program" 0.005)
  sleep 0.5
  xdotool windowfocus --sync "$window"
  for _ in $(seq "$runs"); do
    xdotool key Return
    sleep 1.5
    xdotool key e
    sleep 0.3
  done
  leave_program
}

# Reads one trace; prints "phase measured_ns frames show_ns" for phases 1 to 4 and the whole
# run (phase 0) of every run, and "startup window_ns first_frame_ns" from the program's start.
analyse() {
  awk -v start_real="$(cat "$1.start")" -v runs="$runs" '
    $1 == "epoch" { offset = $3 - $2 }
    $1 == "open" && !opened { opened = 1; window_end = $3 }
    $1 == "clock" { clock[clocks++] = $2 }
    $1 == "frame" { if (!first_frame) first_frame = $3; frame[frames++] = $2 }
    $1 == "show" { show_start[shows] = $2; show_ns[shows++] = $3 - $2 }
    END {
      if (clocks < 5 * runs) print "incomplete"
      start = start_real + offset
      printf "startup %d %d\n", window_end - start, first_frame - start
      for (r = 0; r + 5 <= clocks; r += 5) {
        for (p = 0; p <= 4; p++) {
          from = clock[r + (p ? p - 1 : 0)]; to = clock[r + (p ? p : 4)]
          n = 0; for (i = 0; i < frames; i++) if (frame[i] >= from && frame[i] < to) n++
          s = 0; for (i = 0; i < shows; i++) if (show_start[i] >= from && show_start[i] < to) s += show_ns[i]
          printf "phase %d %d %d %d\n", p, to - from, n, s
        }
      }
    }' "$1"
}

for screen in "${screens[@]}"; do
  start_xvfb "$screen"
  : > "$work/results-$screen"
done
for start in $(seq "$starts"); do
  for i in "${!screens[@]}"; do
    export DISPLAY="${displays[$i]}"
    one_start "$work/trace-$i-$start"
    analyse "$work/trace-$i-$start" >> "$work/results-${screens[$i]}"
  done
done

for screen in "${screens[@]}"; do
  echo "X screen $screen, $starts starts of $runs runs (median, and lowest to highest):"
  awk '
    function sorted(list, n,    i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
    }
    function summary(list, n, scale, unit,    m) {
      sorted(list, n)
      m = (n % 2) ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
      return sprintf("%.4g%s (%.4g to %.4g)", m / scale, unit, list[1] / scale, list[n] / scale)
    }
    $1 == "incomplete" { incomplete++ }
    $1 == "startup" { ++starts; window[starts] = $2; first[starts] = $3 }
    $1 == "phase" {
      p = $2; k = ++count[p]
      measured[p, k] = $3; frames[p, k] = $4; show[p, k] = $5; share[p, k] = 100 * $5 / $3
    }
    END {
      if (incomplete) printf "  %d starts traced fewer runs than asked for\n", incomplete
      for (i = 1; i <= starts; i++) { a[i] = window[i]; b[i] = first[i] }
      printf "  start to window set up %s; to first frame on it %s\n", summary(a, starts, 1e6, " ms"), summary(b, starts, 1e6, " ms")
      printf "  %-9s %-28s %-16s %-30s %s\n", "phase", "measured", "frames shown", "measuring thread on frames", "share"
      for (p = 1; p <= 5; p++) {
        q = p % 5; n = count[q]
        for (k = 1; k <= n; k++) { m[k] = measured[q, k]; f[k] = frames[q, k]; s[k] = show[q, k]; r[k] = share[q, k] }
        printf "  %-9s %-28s %-16s %-30s %s\n", q ? q : "whole run", summary(m, n, 1e6, " ms"), summary(f, n, 1, ""), summary(s, n, 1e6, " ms"), summary(r, n, 1, " %")
      }
    }' "$work/results-$screen"
done
