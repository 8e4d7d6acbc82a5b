#!/usr/bin/env bash
# The project builds inside another one. A parent project in a scratch folder adds the tree with
# add_subdirectory, tests and benchmarks off, and builds the program alone: the floor check runs
# in that build on this tree, and the program answers --version and finds its catalogues beside
# itself. A second parent, which only adds the tree and gives all its programs one folder, gets
# no tests, benchmarks, install rules, build type or CPack configuration from it, and the
# catalogues in that folder.
# Usage: subproject_test.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
version=$2
jobs="${NOPEUSTESTI_JOBS:-$(nproc)}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

parent() {  # parent NAME LINES...: a parent project whose CMakeLists.txt has the lines, then adds this tree
  local folder="$scratch/$1"
  shift
  mkdir -p "$folder"
  {
    echo 'cmake_minimum_required(VERSION 3.25)'
    echo 'project(rig LANGUAGES CXX)'
    printf '%s\n' "$@"
    echo "add_subdirectory(\"$source_dir\" nopeustesti)"
  } >"$folder/CMakeLists.txt"
  cmake -S "$folder" -B "$folder/build" >"$folder/configure.log" 2>&1 \
    || fail "$(cat "$folder/configure.log")"$'\n'"the parent project $1 does not configure"
}

parent rig 'set(NOPEUSTESTI_TESTS OFF)' 'set(NOPEUSTESTI_BENCHMARKS OFF)'
build="$scratch/rig/build"
cmake --build "$build" -j "$jobs" --target nopeustesti >"$build/build.log" 2>&1 \
  || fail "$(tail -n 40 "$build/build.log")"$'\n'"the program does not build inside the parent"
grep -q 'Checking that every include keeps to the floors' "$build/build.log" \
  || fail "the floor check did not run in the parent's build"

binary="$build/nopeustesti/nopeustesti"
[ -x "$binary" ] || fail "no program at $binary"
answer="$("$binary" --version)" || fail "--version fails: $answer"
[ "$answer" = "nopeustesti $version" ] || fail "--version says '$answer', not 'nopeustesti $version'"
[ -f "$build/nopeustesti/locale/fi/LC_MESSAGES/nopeustesti.mo" ] \
  || fail "no Finnish catalogue beside the program"
english="$(env -u LANGUAGE LC_ALL=C "$binary" --help)"
finnish="$(env -u LANGUAGE LC_ALL=fi_FI.UTF-8 "$binary" --help)"
[ "$finnish" != "$english" ] \
  || fail "under fi_FI.UTF-8 the program's help is the English one: it did not find its catalogue (or the system lacks the locale)"

# shellcheck disable=SC2016  # a line of CMake, which expands it
parent defaults 'set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")'
build="$scratch/defaults/build"
for option in NOPEUSTESTI_TESTS NOPEUSTESTI_BENCHMARKS NOPEUSTESTI_INSTALL; do
  grep -qx "$option:BOOL=OFF" "$build/CMakeCache.txt" \
    || fail "$option is not off by default inside a parent: $(grep "^$option:" "$build/CMakeCache.txt")"
done
grep -qx 'CMAKE_BUILD_TYPE:STRING=' "$build/CMakeCache.txt" \
  || fail "the parent's build type was set: $(grep '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt")"
[ ! -e "$build/CPackConfig.cmake" ] || fail "the parent got a CPack configuration"
if grep -q 'file(INSTALL' "$build/nopeustesti/cmake_install.cmake"; then
  fail "the parent installs files of the program"
fi
cmake --build "$build" --target catalogues >"$build/build.log" 2>&1 || fail "$(cat "$build/build.log")"
[ -f "$build/bin/locale/fi/LC_MESSAGES/nopeustesti.mo" ] \
  || fail "the catalogues are not in the parent's folder of programs"
echo "subproject: the program builds inside a parent project, with the floor check, and finds its catalogues"
