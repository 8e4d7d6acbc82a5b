#!/usr/bin/env bash
# The file layer's common sources (src/files/*, not its systems' folders) include no header of
# one operating system, so that another system needs only a folder of its own beside
# src/files/posix/. A planted include of <unistd.h> fails the check.
set -euo pipefail
source_dir=$1
system_headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|fcntl\.h|dirent\.h|pwd\.h|grp\.h|sys/[^>]*|linux/[^>]*|windows\.h|io\.h)>'

check() {  # check FOLDER: the common sources that include a system's header, one a line
  grep -lE "$system_headers" "$1"/*.h "$1"/*.cpp || true
}

found=$(check "$source_dir/src/files")
if [ -n "$found" ]; then
  echo "the file layer's common sources include a system's own header:" >&2
  echo "$found" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$source_dir/src/files/"*.h "$source_dir/src/files/"*.cpp "$scratch/"
printf '#include <unistd.h>\n' >>"$scratch/paths.cpp"
if [ "$(check "$scratch")" != "$scratch/paths.cpp" ]; then
  echo "a planted include of <unistd.h> in paths.cpp passed the check" >&2
  exit 1
fi
echo "seam: the file layer's common sources include no system's own header"
