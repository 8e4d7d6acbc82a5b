# Sourced by the measuring scripts: X servers of their own, started and stopped with the script,
# and how they find, time and leave the program they started there. The script sets $work (a scratch folder)
# before it calls start_xvfb, and $here; cleanup stops the servers, the program in $program when
# there is one, and removes $work.

servers=()
displays=()

cleanup() {
  [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
  for server in "${servers[@]}"; do kill "$server" 2>/dev/null || true; done
  rm -rf "$work"
}

# Starts an Xvfb with a screen of the size WxH and adds its display (":N") to displays.
start_xvfb() {
  local file="$work/display-$1"
  exec 3> "$file"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp > /dev/null 2>&1 &
  servers+=($!)
  exec 3>&-
  for _ in $(seq 200); do [ -s "$file" ] && break; sleep 0.05; done
  displays+=(":$(cat "$file")")
}

# The processor time of process $1 so far, user and system, in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Prints the window of the program with pid $1 once it is shown, looking every $2 seconds
# (xdotool's own --sync waits half a second between its looks).
window_of() {
  local window=""
  while [ -z "$window" ]; do
    window=$(xdotool search --onlyvisible --pid "$1" --name Nopeustesti 2>/dev/null | head -n 1) || true
    [ -n "$window" ] || sleep "$2"
  done
  echo "$window"
}

# From the menu after a run out through the menus; the program in $program is stopped if it has
# not ended within five seconds. Back in $here.
leave_program() {
  xdotool key Escape
  sleep 0.3
  xdotool key Escape Escape
  for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.05; done
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=""
  cd "$here"
}
