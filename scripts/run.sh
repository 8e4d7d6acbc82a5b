#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program (in the current directory, where it
# keeps its results file).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh" >&2
exec "$here/build/nopeustesti"
