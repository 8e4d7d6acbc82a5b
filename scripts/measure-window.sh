#!/usr/bin/env bash
# What the window itself costs, on each way it draws (--renderer=surface, the default, and
# --renderer=gl): starts the real program in a virtual X screen of each size with
# NOPEUSTESTI_TRACE and prints, as medians over the starts (lowest to highest in brackets):
# the time from the start to its first frame on the window, the resident memory at the main
# menu, the CPU it uses while the menu waits for a key, and what the window's thread spends on
# a frame during a run (the median frame, and the dearest one: a screen changing as a whole).
# The screens and the ways take turns, start by start, so that a change in the machine's other
# load falls on all alike. Needs the build (scripts/setup.sh), xvfb and xdotool.
# Usage: scripts/measure-window.sh [starts] [idle seconds] [WIDTHxHEIGHT ...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
binary="${NOPEUSTESTI_BINARY:-$here/build/nopeustesti}"
starts="${1:-7}"
idle="${2:-5}"
shift 2 || shift $# || true
screens=("$@")
[ ${#screens[@]} -gt 0 ] || screens=(1024x768 3840x2160)
renderers=(surface gl)

work="$(mktemp -d)"
source "$here/scripts/xvfb.sh"
trap cleanup EXIT

hz=$(getconf CLK_TCK)

# One start: the main menu for a second, its memory, its CPU over the idle seconds, then one
# run (none saved) and out through the menus. Prints "rss KiB" and "cpu percent".
one_start() {
  local trace="$1" renderer="$2"
  mkdir -p "$work/cwd"
  rm -f "$work/cwd/"*
  cd "$work/cwd"
  date +%s%N > "$trace.start"
  NOPEUSTESTI_TRACE="$trace" "$binary" --renderer="$renderer" &
  program=$!
  # Nothing looks for the window while it starts: xdotool's looks would take the X server's
  # and the processor's time from it.
  sleep 1
  local window
  window=$(window_of "$program" 0.05)
  echo "rss $(awk '/^VmRSS/ {print $2}' "/proc/$program/status")"
  local before after
  before=$(ticks "$program"); sleep "$idle"; after=$(ticks "$program")
  awk -v t=$((after - before)) -v hz="$hz" -v s="$idle" 'BEGIN {printf "cpu %.3f\n", 100 * t / hz / s}'
  xdotool windowfocus --sync "$window" key Return
  sleep 1.5
  xdotool key e
  sleep 0.3
  leave_program
}

# From a trace: "first ns" from the start to the end of the first frame, and "frames median_ns
# max_ns" of the frames the window put on the screen after it (the run's among them).
analyse() {
  awk -v start_real="$(cat "$1.start")" '
    $1 == "epoch" { offset = $3 - $2 }
    $1 == "frame" { n++; if (n == 1) first_end = $3; else cost[n - 1] = $3 - $2 }
    END {
      printf "first %d\n", first_end - (start_real + offset)
      m = n - 1
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (cost[j] < cost[i]) { t = cost[i]; cost[i] = cost[j]; cost[j] = t }
      if (m > 0) printf "frames %d %d %d\n", cost[int((m + 1) / 2)], cost[m], m
    }' "$1"
}

for screen in "${screens[@]}"; do start_xvfb "$screen"; done
for start in $(seq "$starts"); do
  for i in "${!screens[@]}"; do
    export DISPLAY="${displays[$i]}"
    for renderer in "${renderers[@]}"; do
      result="$work/results-${screens[$i]}-$renderer"
      one_start "$work/trace-$i-$renderer-$start" "$renderer" >> "$result"
      analyse "$work/trace-$i-$renderer-$start" >> "$result"
    done
  done
done

for screen in "${screens[@]}"; do
  for renderer in "${renderers[@]}"; do
    echo "X screen $screen, --renderer=$renderer, $starts starts (median, and lowest to highest):"
    awk '
      function summary(list, n, scale, unit,    i, j, t, m) {
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
        m = (n % 2) ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
        return sprintf("%.3g%s (%.3g to %.3g)", m / scale, unit, list[1] / scale, list[n] / scale)
      }
      $1 == "rss" { rss[++r] = $2 }
      $1 == "cpu" { cpu[++c] = $2 }
      $1 == "first" { first[++f] = $2 }
      $1 == "frames" { median[++k] = $2; dearest[k] = $3; count[k] = $4 }
      END {
        printf "  start to first frame:          %s\n", summary(first, f, 1e6, " ms")
        printf "  resident at the main menu:     %s\n", summary(rss, r, 1024, " MiB")
        printf "  CPU while the menu waits:      %s\n", summary(cpu, c, 1, " % of a core")
        printf "  frame on the window thread:    %s median, %s dearest\n", summary(median, k, 1e6, " ms"), summary(dearest, k, 1e6, " ms")
        printf "  frames a start:                %s\n", summary(count, k, 1, "")
      }' "$work/results-$screen-$renderer"
  done
done
