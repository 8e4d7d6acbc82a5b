#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: unit and flow tests, the SDL
# platform tests, the end-to-end tests of the real window under Xvfb and the package test (both
# packages), first in the optimised build and then again under AddressSanitizer and
# UndefinedBehaviorSanitizer; four copies of the run at once under ThreadSanitizer; then a
# release build from scratch, the Windows build and its suite under Wine, and a short fuzz run.
# NOPEUSTESTI_JOBS sets the build and test jobs (default: every processor),
# NOPEUSTESTI_FUZZ_SECONDS each fuzzer's time (default 60).
# Its last line says which steps ran, how long they took and whether everything passed; it
# exits with the status of the first step that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${NOPEUSTESTI_JOBS:-$(nproc)}"
fuzz_seconds="${NOPEUSTESTI_FUZZ_SECONDS:-60}"

started=$SECONDS
step=""
step_started=$SECONDS
passed=()
duration() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
# Ends the step under way as passed, and starts the next one when it is named.
begin() {
  [ -z "$step" ] || passed+=("$step $(duration $((SECONDS - step_started)))")
  step="$1"
  step_started=$SECONDS
  [ -z "$step" ] || echo "==> scripts/test.sh: $step"
}
summary() {
  local status=$? steps="" one
  [ "$status" -ne 0 ] || begin ""
  for one in "${passed[@]}"; do steps+="${steps:+, }$one"; done
  if [ "$status" -eq 0 ]; then
    echo "scripts/test.sh: PASSED in $(duration $((SECONDS - started))) with $jobs jobs: $steps"
  else
    echo "scripts/test.sh: FAILED (exit $status) in $step after $(duration $((SECONDS - started)))" \
      "with $jobs jobs; passed before it: ${steps:-nothing}"
  fi
}
trap summary EXIT

begin "set-up and build"
scripts/setup.sh
begin "suite"
ctest --preset default -j "$jobs"

begin "suite under ASan+UBSan"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The copies of --measure --jobs under ThreadSanitizer: the program alone and its one test.
begin "copies under TSan"
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan

# A plain release build, as users and packagers make it, in a clean folder: every target
# (tests and benchmarks too) must build without a warning, so -Werror is asked for here.
begin "release build"
rm -rf build-release
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNOPEUSTESTI_WERROR=ON > /dev/null
cmake --build build-release -j "$jobs"
build-release/nopeustesti --version

# The Windows program, cross-built with mingw-w64 (its libraries from a cache outside the
# clone), and its suite under Wine: scripts/windows-test.sh.
begin "Windows build and suite under Wine"
scripts/windows-test.sh

# A short fuzz run of the file readers and the save; scripts/fuzz.sh SECONDS runs longer.
begin "fuzzing (${fuzz_seconds} s a target)"
scripts/fuzz.sh "$fuzz_seconds"
