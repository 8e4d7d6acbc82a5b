#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: unit and flow tests, the SDL
# platform tests, the end-to-end tests of the real window under Xvfb and the package test,
# first in the optimised build and then again under AddressSanitizer and
# UndefinedBehaviorSanitizer; four copies of the run at once under ThreadSanitizer; then a release build from scratch, and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${NOPEUSTESTI_JOBS:-$(nproc)}"

scripts/setup.sh
ctest --preset default -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The copies of --measure --jobs under ThreadSanitizer: the program alone and its one test.
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan

# A plain release build, as users and packagers make it, in a clean folder: every target
# (tests and benchmarks too) must build without a warning, so -Werror is asked for here.
rm -rf build-release
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNOPEUSTESTI_WERROR=ON > /dev/null
cmake --build build-release -j "$jobs"
build-release/nopeustesti --version

# A short fuzz run of the file readers and the save; scripts/fuzz.sh SECONDS runs longer.
scripts/fuzz.sh "${NOPEUSTESTI_FUZZ_SECONDS:-60}"
