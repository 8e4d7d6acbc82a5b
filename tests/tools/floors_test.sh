#!/usr/bin/env bash
# The floor check passes on the tree as it is, and fails on a copy of it with one include planted
# that runs up a floor (the console including a command-line mode, the text utilities the file
# layer) or across one (one screen folder including another, the file layer's common sources
# one system's own).
set -euo pipefail
source_dir=$1
check="$source_dir/cmake/check_floors.cmake"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake -DSOURCE_DIR="$source_dir" -P "$check"

plant() {  # plant FILE INCLUDE: a copy of src/ with the include added to the file
  rm -rf "$scratch/src"
  cp -r "$source_dir/src" "$scratch/src"
  printf '#include "%s"\n' "$2" >>"$scratch/src/$1"
  if cmake -DSOURCE_DIR="$scratch" -P "$check" 2>"$scratch/err"; then
    echo "an include of $2 in src/$1 passed the check" >&2
    exit 1
  fi
  grep -q "src/$1 includes \"$2\"" "$scratch/err" || {
    echo "the check failed without naming src/$1:" >&2
    cat "$scratch/err" >&2
    exit 1
  }
}
plant console/console.cpp measure/measure_mode.h
plant text/messages.cpp files/paths.h
plant files/files.cpp files/posix/descriptors.h
plant compare/comparison.cpp measure/measurement.h
plant listing/table_listing.cpp compare/comparison.h
plant run_data/phase_times.cpp results/save_result.h
plant bench/run_benchmark.cpp results/comparison_table.h
echo "floors: the tree keeps to them, and seven planted includes fail"
