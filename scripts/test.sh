#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: unit and flow tests, the SDL
# platform tests and the end-to-end tests of the real window under Xvfb, first in the optimised
# build and then again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

scripts/setup.sh
ctest --preset default -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# A short fuzz run of the file readers and the save; scripts/fuzz.sh SECONDS runs longer.
scripts/fuzz.sh "${NOPEUSTESTI_FUZZ_SECONDS:-60}"
