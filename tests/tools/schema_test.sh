#!/usr/bin/env bash
# The JSON Schemas of data/schema/ against the real program's output: exports of one invocation
# (with and without --jobs) and of several, --measure --json, --compare --json with and without
# the slowdown gate, by invocations and by runs, and --table --json of a results file and of
# none. Each schema must also refuse what its format is not (another schema's version, a key
# that stays taken away, the listing's former array), so that a schema that takes anything
# fails here too.
# Usage: schema_test.sh BINARY SCHEMA_DIR
set -euo pipefail
binary="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
schemas="$(cd "$2" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Debian's python3-jsonschema belongs to the system's python3; another python3 on the PATH may
# have its own.
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import jsonschema' 2> /dev/null; then
    python="$candidate"
    break
  fi
done
if [ -z "$python" ]; then
  echo "FAIL: no python3 with jsonschema (Debian's python3-jsonschema; scripts/setup.sh installs it)"
  exit 1
fi
validate() { "$python" "$here/validate_json.py" "$@"; }
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
run() {
  "$binary" "$@" > /dev/null || fail "nopeustesti $* exited with $?"
}

# Real output of every kind.
run --measure --runs=3 --warmup=1 --description="Kone A" --export-json=one.json
run --measure --runs=2 --warmup=0 --jobs=2 --export-json=jobs.json
run --measure --runs=2 --warmup=0 --invocations=2 --description="Kone B" --export-json=two.json
"$binary" --measure --runs=2 --warmup=0 --json > printed.json || fail "--measure --json"
"$binary" --compare --json one.json jobs.json two.json > compared.json || fail "--compare --json"
status=0
"$binary" --compare --json --fail-slower=5 one.json jobs.json two.json > gated.json || status=$?
[ "$status" = 0 ] || [ "$status" = 3 ] || fail "--compare --fail-slower exited with $status"
"$binary" --compare --json --unit=runs --no-pool one.json two.json > by_runs.json \
  || fail "--compare --json --unit=runs"
# One machine's export as its Windows build writes it, compared with its Linux one.
jq '.context.kernel = "Windows 10.0.19045" | .context.governor = null | .context.load_average = null' \
  one.json > windows.json
"$binary" --compare --json one.json windows.json > two_systems.json \
  || fail "--compare --json of a Linux and a Windows export"
mkdir tulokset empty
run --measure --runs=2 --save="Kone C" -C tulokset
run --measure --runs=2 --save="Kone D" -C tulokset
"$binary" --table --json -C tulokset > table.json || fail "--table --json"
"$binary" --table --json -C empty > empty_table.json 2> /dev/null || fail "--table --json of none"

jq -e '.gate.fail_slower_pct == 5 and (.gate.failing | length) == 0' gated.json > /dev/null \
  || fail "the gate of the same machine failed, or is missing: $(jq -c .gate gated.json)"
jq -e '(.results | length) == 2' table.json > /dev/null || fail "the table has not two records"

validate "$schemas/export-1.schema.json" one.json jobs.json printed.json || fail "export 1"
validate "$schemas/export-2.schema.json" two.json || fail "export 2"
jq -e '[.warnings[].code] | index("mixed_operating_systems") != null' two_systems.json \
  > /dev/null || fail "no warning that the systems differ: $(jq -c '.warnings' two_systems.json)"
validate "$schemas/export-1.schema.json" windows.json || fail "a Windows export"
validate "$schemas/comparison-1.schema.json" compared.json gated.json by_runs.json \
  two_systems.json || fail "comparison"
validate "$schemas/table-1.schema.json" table.json empty_table.json || fail "table"

# What each schema must refuse.
jq 'del(.total.samples_ms)' one.json > no_samples.json
jq '.phases[1].samples_ms = ["slow"]' one.json > text_sample.json
jq 'del(.context.topology)' jobs.json > jobs_without_topology.json
jq 'del(.invocations[0].timestamp)' two.json > invocation_without_time.json
jq '.entries[0].total.speed_ratio = null' compared.json > ratio_null.json
jq 'del(.schema_version)' compared.json > comparison_unversioned.json
jq '.gate = {"failed": true}' compared.json > gate_half.json
jq '.results' table.json > table_as_array.json
jq '.results[0] |= (.total = .total_s | del(.total_s))' table.json > table_unit_less.json
validate --expect-invalid "$schemas/export-1.schema.json" two.json no_samples.json \
  text_sample.json jobs_without_topology.json || fail "export 1 takes what it should not"
validate --expect-invalid "$schemas/export-2.schema.json" one.json invocation_without_time.json \
  || fail "export 2 takes what it should not"
validate --expect-invalid "$schemas/comparison-1.schema.json" one.json ratio_null.json \
  comparison_unversioned.json gate_half.json || fail "the comparison takes what it should not"
validate --expect-invalid "$schemas/table-1.schema.json" table_as_array.json \
  table_unit_less.json compared.json || fail "the table takes what it should not"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the program's JSON matches its schemas"
