#!/usr/bin/env bash
# The manual page names every option that BINARY --help lists in its SYNOPSIS or OPTIONS (so an
# option added without its entry fails here), and its SYNOPSIS names every mode.
# Usage: manual_test.sh BINARY MANUAL_PAGE
set -euo pipefail
binary="$1"
manual="$2"
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
failures=0

# The options as the lines that define them write them, every one of a line that defines more
# ("--export-json=FILE, --export-csv=FILE"): the text before the description's two blanks.
help="$(LC_ALL=C.UTF-8 "$binary" --help)"
mapfile -t options < <(grep -E '^ +-' <<< "$help" | sed -E 's/^ +//; s/  .*//' \
  | grep -oE -- '(^|[ ,])--?[A-Za-z][a-z-]*' | tr -d ' ,' | sort -u)
[ "${#options[@]}" -gt 10 ] || fail "too few options read from --help: ${options[*]}"

# The page as man would show it, on lines long enough and without hyphenation so that no option
# is broken over two lines.
formatted="$(groff -man -Tutf8 -P-cbou -rLL=500n -rHY=0 "$manual" 2> /dev/null)"
section() { sed -n "/^$1\$/,/^[A-Z][A-Z ]*\$/p" <<< "$formatted" | sed '1d;$d'; }
synopsis="$(section SYNOPSIS)"
described="$synopsis"$'\n'"$(section OPTIONS)"
[ -n "$synopsis" ] || fail "no SYNOPSIS"

for option in "${options[@]}"; do
  grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<< "$described" \
    || fail "$option of --help is in neither the SYNOPSIS nor the OPTIONS of the manual page"
done
for mode in --measure --table --compare; do
  grep -qE -- "^ *nopeustesti $mode( |\$)" <<< "$synopsis" \
    || fail "the SYNOPSIS has no line of the mode $mode"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the manual page names the ${#options[@]} options of --help: ${options[*]}"
