#!/usr/bin/env bash
# Writes po/nopeustesti.pot anew from the messages the sources mark (tr, trPlural, N_) and merges
# it into each po/<language>.po, so that a translator finds the new and changed messages there.
# Usage: scripts/update-catalogue.sh [output.pot]
set -euo pipefail
cd "$(dirname "$0")/.."
pot=${1:-po/nopeustesti.pot}
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort | xgettext --files-from=- --output="$pot" \
  --language=C++ --from-code=UTF-8 --keyword= --keyword=tr --keyword=trPlural:1,2 \
  --keyword=N_ --add-comments=TRANSLATORS: --package-name=nopeustesti \
  --msgid-bugs-address="maintainers@nopeustesti.fi" --no-location --sort-output
if [ -z "${1:-}" ]; then
  while read -r language; do
    [ -n "$language" ] || continue
    msgmerge --quiet --update --backup=none --no-location --sort-output "po/$language.po" "$pot"
  done < <(grep -v '^#' po/LINGUAS)
fi
