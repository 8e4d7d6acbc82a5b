#!/usr/bin/env bash
# The Windows suite under Wine: builds the windows preset (scripts/windows.sh's build) with its
# tests and runs them through Wine; then checks
# nopeustesti.exe end to end under Wine, unpacked from its zip: --version, the Finnish --help,
# --measure --json, exports compared, four saves into one results file at once and --table of
# it, and its welcome screen under Xvfb against the Linux program's, pixel for pixel.
# Usage: scripts/windows-test.sh
# Its last line says what ran. scripts/test.sh runs it as a step of its own.
#   NOPEUSTESTI_JOBS  build and test jobs (default: all processors)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
jobs="${NOPEUSTESTI_JOBS:-$(nproc)}"

install_missing_packages "${windows_packages[@]}" "${windows_test_packages[@]}"
NOPEUSTESTI_WINDOWS_PREFIX="$(NOPEUSTESTI_JOBS="$jobs" scripts/windows-libraries.sh | tail -n 1)"
export NOPEUSTESTI_WINDOWS_PREFIX
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# One Wine prefix, the build folder's own, made before the tests start many Wine processes at
# once; its server is stopped when the script ends, whatever happens.
wine=/usr/lib/wine/wine64
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all
work="$(mktemp -d)"
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$wine" wineboot --init >/dev/null 2>&1 || true

# The unit and flow tests: tests/windows.cmake chooses them. Wine 8's loader now and then
# fails an assertion of its own as a test program ends (ld.so's _dl_fini, after the test has
# passed): a test that fails is run once more, and fails the suite only if it fails again.
ctest --preset windows -j "$jobs" --repeat until-pass:2

# The icon file that the program carries: each of its images the hicolor PNG of that size.
icons=build-windows/generated/icons
image=0
for size in 16 32 48 64 128 256; do
  differing="$(compare -metric AE "$icons/nopeustesti.ico[$image]" \
    "$icons/${size}x${size}/apps/nopeustesti.png" null: 2>&1 || true)"
  [ "$differing" = 0 ] || { echo "windows-test.sh: FAILED: the icon's ${size}x${size} image" \
    "differs from its PNG in $differing pixels" >&2; exit 1; }
  image=$((image + 1))
done

# The program as the zip has it, unpacked anywhere: its catalogues beside it.
(cd build-windows && cpack -G ZIP >/dev/null)
python3 -m zipfile -e build-windows/nopeustesti-*-windows-x64.zip "$work/unpacked"
program="$(echo "$work"/unpacked/nopeustesti-*/nopeustesti.exe)"
checks=0
fail() {
  echo "windows-test.sh: FAILED: $*" >&2
  exit 1
}
passed() {
  checks=$((checks + 1))
  echo "windows-test.sh: $*"
}
# The program under Wine, in the scratch folder, so that every path it is given is relative.
windows() { (cd "$work" && "$wine" "$program" "$@"); }
valid_json() { python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$1"; }

# The first line of what a command printed, without Windows' CR (the whole output is read, so
# that no closed pipe ends the program early).
first_line() {
  local text
  text="$("$@")" || return 1
  text="${text%%$'\n'*}"
  echo "${text%$'\r'}"
}

version="$(first_line windows --version)"
expected="nopeustesti $(sed -n 's/^project(nopeustesti VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ "$version" = "$expected" ] || fail "--version said '$version', not '$expected'"
passed "--version: $version"

help="$(LANG=fi_FI.UTF-8 first_line windows --help)"
[ "$help" = "Käyttö: nopeustesti [VALITSIN]..." ] || fail "--help in Finnish began '$help'"
passed "--help in Finnish, from the zip's catalogue"

windows --measure --runs=2 --warmup=0 --json >"$work/measure.json" ||
  fail "--measure --runs=2 --json"
valid_json "$work/measure.json" || fail "--measure --json wrote no valid JSON"
passed "--measure --runs=2 --json: valid JSON"

for machine in A B; do
  windows --measure --runs=2 --warmup=0 --description="kone $machine" \
    --export-json="kone-$machine.json" >/dev/null || fail "--measure --export-json (kone $machine)"
done
windows --compare kone-A.json kone-B.json >"$work/compare.txt" || fail "--compare of two exports"
windows --compare --json kone-A.json kone-B.json >"$work/compare.json" ||
  fail "--compare --json of two exports"
valid_json "$work/compare.json" || fail "--compare --json wrote no valid JSON"
passed "--compare of two exports, as text and as JSON"

# Four saves into one results file at once: none may be lost or torn.
mkdir -p "$work/shared"
saves=()
for n in 1 2 3 4; do
  windows --measure --runs=1 --warmup=0 -C shared --save="tallennus $n" >/dev/null &
  saves+=($!)
done
for save in "${saves[@]}"; do wait "$save" || fail "one of four saves at once"; done
windows --table -C shared >"$work/table.txt" || fail "--table of the shared results file"
for n in 1 2 3 4; do
  grep -q "tallennus $n" "$work/table.txt" || fail "--table lacks 'tallennus $n' of four saves"
done
# Each record once and whole: the four descriptions and nothing else, every time a number.
windows --table -C shared --json >"$work/table.json" || fail "--table --json"
python3 - "$work/table.json" <<'CHECK' || fail "the results file after four saves at once"
import json, sys
results = json.load(open(sys.argv[1]))["results"]
assert sorted(r["description"] for r in results) == [f"tallennus {n}" for n in range(1, 5)], results
assert all(isinstance(r[k], (int, float)) and r[k] > 0 for r in results
           for k in ("phase1_s", "phase2_s", "phase3_s", "phase4_s", "total_s")), results
CHECK
passed "four saves at once into one results file: all four in --table, each once and whole"

# The welcome screen, under Xvfb, against the Linux program's: the same pixels. Windows may give
# the window a frame of its own around them, even borders and a title bar above: the picture is
# cut out of it from those.
linux_program="build/nopeustesti"
if [ ! -x "$linux_program" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs" --target nopeustesti
fi
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
# Shows the program of the command in the display and captures its window into $1 once two
# captures a second apart agree (the welcome screen drawn and still).
capture_welcome() {
  local picture="$1" window="" started pid
  shift
  "$@" >/dev/null 2>&1 &
  pid=$!
  started=$SECONDS
  while [ -z "$window" ] && [ $((SECONDS - started)) -lt 60 ]; do
    window="$(xdotool search --onlyvisible --name Nopeustesti 2>/dev/null | head -n 1)" ||
      sleep 0.2
  done
  [ -n "$window" ] || fail "no window of $* in 60 s"
  import -window "$window" "$picture.old.png"
  while [ $((SECONDS - started)) -lt 60 ]; do
    sleep 1
    import -window "$window" "$picture"
    if [ "$(compare -metric AE "$picture" "$picture.old.png" null: 2>&1 || true)" = 0 ]; then
      break
    fi
    mv "$picture" "$picture.old.png"
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
capture_welcome "$work/linux.png" "$linux_program"
(cd "$work" && capture_welcome "$work/wine.png" "$wine" "$program") || exit 1
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
# (Two blank windows would agree too: the welcome screen has its frame, texts and menu.)
[ "$(identify -format '%k' "$work/linux.png")" -ge 3 ] ||
  fail "the Linux program's window shows no welcome screen"
read -r width height < <(identify -format '%w %h\n' "$work/linux.png")
read -r wine_width wine_height < <(identify -format '%w %h\n' "$work/wine.png")
border=$(((wine_width - width) / 2))
title=$((wine_height - height - border))
[ "$border" -ge 0 ] && [ "$title" -ge 0 ] ||
  fail "the window under Wine (${wine_width}x${wine_height}) is smaller than Linux's (${width}x${height})"
convert "$work/wine.png" -crop "${width}x${height}+${border}+${title}" +repage "$work/wine-screen.png"
differing="$(compare -metric AE "$work/linux.png" "$work/wine-screen.png" "$work/difference.png" 2>&1 ||
  true)"
if [ "$differing" != 0 ]; then
  mkdir -p build-windows/e2e-screenshots
  cp "$work/linux.png" "$work/wine.png" "$work/difference.png" build-windows/e2e-screenshots/
  fail "the welcome screen under Wine differs from Linux's in $differing pixels" \
    "(build-windows/e2e-screenshots/)"
fi
passed "the welcome screen under Wine is Linux's, pixel for pixel (${width}x${height})"

echo "windows-test.sh: PASSED the unit and flow tests and $checks end-to-end checks under Wine"
