#!/usr/bin/env bash
# Installs what building and running need (only what is missing), builds the program alone
# into build-run/ and starts it in the current directory, where it keeps its results file.
# Arguments are the program's own: scripts/run.sh --help, scripts/run.sh --data-home, ...
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/packages.sh"

{
  install_missing_packages "${run_packages[@]}"
  # The optimisation of the project's own builds (-O2), without tests and benchmarks.
  cmake -S "$here" -B "$here/build-run" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNOPEUSTESTI_TESTS=OFF -DNOPEUSTESTI_BENCHMARKS=OFF > /dev/null
  cmake --build "$here/build-run" -j "${NOPEUSTESTI_JOBS:-$(nproc)}" --target nopeustesti
} >&2
exec "$here/build-run/nopeustesti" "$@"
