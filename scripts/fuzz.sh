#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on its seed corpus.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
# A longer run: scripts/fuzz.sh 3600. Crashes are written to build-fuzz/crashes/; turn each into
# a regression test before fixing it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNOPEUSTESTI_FUZZ=ON -DNOPEUSTESTI_ASSERTIONS=ON -DNOPEUSTESTI_TESTS=OFF -DNOPEUSTESTI_BENCHMARKS=OFF > /dev/null
cmake --build build-fuzz -j "${NOPEUSTESTI_JOBS:-$(nproc)}" --target item_reader_fuzzer table_fuzzer save_fuzzer \
  export_reader_fuzzer

mkdir -p build-fuzz/crashes
status=0
for target in item_reader_fuzzer:item_reader table_fuzzer:results_file save_fuzzer:results_file \
  export_reader_fuzzer:export_reader; do
  fuzzer="${target%%:*}"
  seeds="fuzz/corpus/${target##*:}"
  work="build-fuzz/corpus-$fuzzer"
  mkdir -p "$work"
  echo "== $fuzzer for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "build-fuzz/$fuzzer" -max_total_time="$seconds" -max_len=4096 \
      -timeout=10 -artifact_prefix="build-fuzz/crashes/$fuzzer-" -print_final_stats=1 \
      "$work" "$seeds" 2> "build-fuzz/$fuzzer.log"; then
    tail -n 40 "build-fuzz/$fuzzer.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done' "build-fuzz/$fuzzer.log" | tail -n 2
  fi
done
exit "$status"
