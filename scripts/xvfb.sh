# Sourced by the measuring scripts: X servers of their own, started and stopped with the script.
# The script sets $work (a scratch folder) before it calls start_xvfb; cleanup stops the servers,
# the program in $program when there is one, and removes $work.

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
