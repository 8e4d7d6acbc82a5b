#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing), then
# configures and builds into build/. Usage: scripts/setup.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

install_missing_packages "${run_packages[@]}" "${test_packages[@]}"
generate_missing_locales "${test_locales[@]}"

cmake --preset default "$@"
cmake --build --preset default -j "${NOPEUSTESTI_JOBS:-$(nproc)}"
