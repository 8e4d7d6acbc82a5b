#!/usr/bin/env bash
# The package without the window, nopeustesti-nox: its Depends and its binary's libraries name
# no SDL, X11 or cairo; it and the window's package conflict with and replace each other; both
# descriptions name the terminal modes; it installs no desktop entry or icon, and its own
# documents. Its binary, unpacked, runs the terminal modes without a display, and refuses the
# window and the chart with their messages (in Finnish too) before making any folder.
# Usage: nox_test.sh NOX_DEB UNPACKED_DIR WINDOW_DEB (called by install_test.sh)
set -euo pipefail
nox_deb="$1"
unpacked="$(cd "$2" && pwd)"
window_deb="$3"
binary="$unpacked/usr/bin/nopeustesti"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "nopeustesti-nox: $*"; exit 1; }
# The libraries of the window, by package name or soname.
window_libraries='sdl|x11|xcb|xext|xrender|wayland|cairo|pixman|fontconfig|freetype|png|libgl|egl'

depends="$(dpkg-deb -f "$nox_deb" Depends)"
echo "nopeustesti-nox Depends: $depends"
for library in libc6 libstdc++6; do
  grep -q "$library" <<< "$depends" || fail "missing dependency on $library"
done
if grep -qiE "$window_libraries" <<< "$depends"; then
  fail "depends on a library of the window: $depends"
fi
needed="$(readelf -dW "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
[ -n "$needed" ] || fail "readelf names no library the binary needs"
echo "nopeustesti-nox NEEDED: $(tr '\n' ' ' <<< "$needed")"
if grep -qiE "$window_libraries" <<< "$needed"; then
  fail "the binary needs a library of the window: $(tr '\n' ' ' <<< "$needed")"
fi
# Nor through the libraries it needs.
loaded="$(ldd "$binary")"
if grep -qiE "$window_libraries" <<< "$loaded"; then
  fail "the binary loads a library of the window: $loaded"
fi

for field in Conflicts Replaces; do
  [ "$(dpkg-deb -f "$nox_deb" "$field")" = nopeustesti ] \
    || fail "$field: '$(dpkg-deb -f "$nox_deb" "$field")', not nopeustesti"
  [ "$(dpkg-deb -f "$window_deb" "$field")" = nopeustesti-nox ] \
    || fail "the window's package's $field: '$(dpkg-deb -f "$window_deb" "$field")'"
done
for deb in "$nox_deb" "$window_deb"; do
  description="$(dpkg-deb -f "$deb" Description)"
  for mode in --measure --table --compare; do
    grep -qe "$mode" <<< "$description" \
      || fail "the description of $(basename "$deb") does not name $mode"
  done
done
grep -qi 'no SDL, X11 or cairo' <<< "$(dpkg-deb -f "$nox_deb" Description)" \
  || fail "its description does not say that it needs no SDL, X11 or cairo"

for file in usr/share/man/man1/nopeustesti.1.gz usr/share/doc/nopeustesti-nox/copyright \
            usr/share/doc/nopeustesti-nox/changelog.gz \
            usr/share/bash-completion/completions/nopeustesti \
            usr/share/locale/fi/LC_MESSAGES/nopeustesti.mo; do
  [ -e "$unpacked/$file" ] || fail "not installed: $file"
done
for file in usr/share/applications usr/share/icons usr/share/doc/nopeustesti; do
  [ ! -e "$unpacked/$file" ] || fail "installs $file, which is the window's package's"
done

version="$(dpkg-deb -f "$nox_deb" Version)"
# Without any display, as on a server.
run() { (cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u LANGUAGE \
  LC_ALL=C.UTF-8 "$binary" "$@"); }
[ "$(run --version)" = "nopeustesti $version" ] || fail "--version says '$(run --version)'"

no_window='nopeustesti: this build has no window, only the terminal modes --measure, --table and --compare (see --help); the window is in the package nopeustesti'
for asked in "" "-C $scratch/uusi" "--renderer=gl"; do
  status=0
  # shellcheck disable=SC2086 # the options of each case, split
  run $asked > "$scratch/out" 2> "$scratch/err" || status=$?
  [ "$status" -eq 1 ] || fail "'$asked' exits with $status, not 1"
  [ "$(cat "$scratch/err")" = "$no_window" ] || fail "'$asked' says: $(cat "$scratch/err")"
  [ ! -s "$scratch/out" ] || fail "'$asked' prints: $(cat "$scratch/out")"
  [ ! -e "$scratch/uusi" ] || fail "'$asked' made the folder it names"
done
finnish="$(cd "$scratch" && env -u DISPLAY -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=fi_FI.UTF-8 \
  "$binary" 2>&1)" && fail "with no options it exits with 0"
grep -q '^nopeustesti: tässä ohjelmaversiossa ei ole ikkunaa' <<< "$finnish" \
  || fail "its refusal of the window under fi_FI.UTF-8 is not Finnish: $finnish"

run --measure --runs=2 --warmup=0 --json > "$scratch/measured.json" \
  || fail "--measure --runs=2 --json fails"
jq -e '.runs == 2 and (.total.samples_ms | length) == 2' "$scratch/measured.json" > /dev/null \
  || fail "--measure --json gives no measurement of 2 runs: $(head -c 300 "$scratch/measured.json")"
for name in a b; do
  run --measure --runs=2 --warmup=0 --description="Kone $name" --export-json="$name.json" \
    > /dev/null \
    || fail "--measure --export-json fails"
done
run --measure --runs=2 --warmup=0 --save=Palvelin -C tulokset > /dev/null 2>&1 \
  || fail "--measure --save fails"
[ "$(run --table --json -C tulokset | jq -r '.results[0].description')" = Palvelin ] \
  || fail "--table does not list the saved result"
run --compare --json a.json b.json > "$scratch/compared.json" || fail "--compare fails"
jq -e '.entries | length == 2' "$scratch/compared.json" > /dev/null \
  || fail "--compare --json gives no two entries"

for chart in png pdf; do
  status=0
  run --compare a.json b.json --plot="vertailu.$chart" > /dev/null 2> "$scratch/err" || status=$?
  [ "$status" -eq 1 ] || fail "--plot=vertailu.$chart exits with $status, not 1"
  expected="nopeustesti: this build draws no ${chart^^} chart for --plot, since it was built without cairo; the package nopeustesti draws one"
  [ "$(cat "$scratch/err")" = "$expected" ] \
    || fail "--plot=vertailu.$chart says: $(cat "$scratch/err")"
  [ ! -e "$scratch/vertailu.$chart" ] || fail "--plot=vertailu.$chart wrote a file"
done
# The SVG is written as text, without cairo: the nox build draws it as every build does.
run --compare a.json b.json --plot=vertailu.svg > /dev/null 2> "$scratch/err" \
  || fail "--plot=vertailu.svg fails: $(cat "$scratch/err")"
grep -q '<svg' "$scratch/vertailu.svg" && grep -q '<text' "$scratch/vertailu.svg" \
  || fail "--plot=vertailu.svg wrote no SVG with its texts as text"
echo "nopeustesti-nox: no SDL, X11 or cairo; the terminal modes run, the window and PNG and PDF charts are refused, the SVG is drawn"
