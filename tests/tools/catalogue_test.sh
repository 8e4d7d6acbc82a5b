#!/usr/bin/env bash
# Every message the sources mark for the catalogue is translated in every po/<language>.po,
# none of them fuzzy, and each catalogue's formats agree with their messages: a message added
# without its translation fails here.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$source_dir/scripts/update-catalogue.sh" "$scratch/nopeustesti.pot"
status=0
while read -r language; do
  [ -n "$language" ] || continue
  po="$source_dir/po/$language.po"
  msgfmt --check -o /dev/null "$po" || status=1
  # msgcmp counts a message as missing when the catalogue lacks it, leaves it untranslated or
  # marks it fuzzy.
  msgcmp "$po" "$scratch/nopeustesti.pot" || status=1
  fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$po")
  if [ -n "$fuzzy" ]; then
    echo "$po has fuzzy messages:" >&2
    echo "$fuzzy" >&2
    status=1
  fi
done < <(grep -v '^#' "$source_dir/po/LINGUAS")
[ $status -eq 0 ] && echo "catalogues: every marked message is translated"
exit $status
