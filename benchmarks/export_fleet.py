#!/usr/bin/env python3
"""Writes a fleet of synthetic exports of `nopeustesti --measure --export-json`, one file a
machine, in the program's own layout and number forms (six decimals), for timing the
comparison's reader against `cat` and Python's json.load of the same files.

Usage: benchmarks/export_fleet.py FOLDER SCHEMA FILES SAMPLES [INVOCATIONS]
  schema 1: FILES exports of SAMPLES runs each;
  schema 2: FILES exports of INVOCATIONS (default 3) invocations of SAMPLES runs each.
Then, for example:
  hyperfine 'cat FOLDER/*.json > /dev/null' \\
    'python3 -c "import json,glob; [json.load(open(f)) for f in glob.glob(\\"FOLDER/*.json\\")]"' \\
    'build/nopeustesti --compare --json FOLDER > /dev/null'
"""
import math
import os
import random
import sys

SHARES = (0.90, 0.05, 0.03, 0.02)
NAMES = ("Phase 1: Calculations", "Phase 2: Graphics drawing", "Phase 3: Program execution",
         "Phase 4: Text writing")


def number(value):
    return "%.6f" % value


def samples_text(values):
    return "[" + ", ".join(number(v) for v in values) + "]"


def summary(values):
    ordered = sorted(values)
    middle = ordered[len(ordered) // 2]
    mean = sum(values) / len(values)
    return ('"median_ms": %s, "min_ms": %s, "max_ms": %s, "mean_ms": %s, "stddev_ms": 0.100000, '
            '"ci_low_ms": %s, "ci_high_ms": %s, "spread_pct": 1.000' %
            (number(middle), number(ordered[0]), number(ordered[-1]), number(mean),
             number(ordered[0]), number(ordered[-1])))


def context_text(host_index, compact):
    pairs = [("processor", '"Testisuoritin 3000"'), ("processors", "16"),
             ("allowed_processors", "16"), ("frequency_mhz", "2596"), ("governor", "null"),
             ("kernel", '"Linux 6.1.0"'), ("load_average", "0.50"),
             ("build_type", '"Release"'), ("optimised", "true"), ("duration_s", "1.234")]
    if compact:
        return "{" + ",".join('"%s":%s' % pair for pair in sorted(pairs)) + "}"
    return "{" + ", ".join('"%s": %s' % pair for pair in pairs) + "}"


def runs_of(random_numbers, level, count):
    wholes = [level * math.exp(0.01 * random_numbers.gauss(0, 1)) for _ in range(count)]
    return [[w * share for w in wholes] for share in SHARES] + [wholes]


def export_text(index, schema, samples, invocations, random_numbers):
    level = 100 * math.exp(0.05 * random_numbers.gauss(0, 1))
    parts = [runs_of(random_numbers, level * math.exp(0.02 * random_numbers.gauss(0, 1)), samples)
             for _ in range(invocations if schema == 2 else 1)]
    figures = [[v for part in parts for v in part[k]] for k in range(5)]
    runs = len(figures[4])
    lines = ['{', '  "schema_version": %d,' % schema, '  "version": "1.1.0",',
             '  "timestamp": "2026-12-%02dT10:%02d:00Z",' % (1 + index % 28, index % 60),
             '  "host": "kone%d",' % index, '  "description": null,', '  "runs": %d,' % runs,
             '  "warmup_runs": 1,', '  "warmup_total_ms": [%s],' % number(figures[4][0] * 1.1),
             '  "warmup": {"total_ms": %s, "phases_ms": [%s]},' %
             (number(figures[4][0] * 1.1), ", ".join(number(f[0] * 1.1) for f in figures[:4])),
             '  "context": %s,' % context_text(index, False), '  "phases": [']
    for k in range(4):
        lines.append('    {"phase": %d, "name": "%s", %s, "samples_ms": %s}%s' %
                     (k + 1, NAMES[k], summary(figures[k]), samples_text(figures[k]),
                      "," if k < 3 else ""))
    lines.append('  ],')
    lines.append('  "total": {"name": "Whole run", %s, "samples_ms": %s},' %
                 (summary(figures[4]), samples_text(figures[4])))
    if schema == 2:
        lines.append('  "invocations": [')
        for i, part in enumerate(parts):
            phases = ", ".join('{"phase": %d, "samples_ms": %s}' % (k + 1, samples_text(part[k]))
                               for k in range(4))
            lines.append('    {"pid": %d, "timestamp": "2026-12-01T10:%02d:00Z", "context": %s, '
                         '"runs": %d, "phases": [%s], "total": {"samples_ms": %s}}%s' %
                         (4100 + i, i, context_text(index, True), samples, phases,
                          samples_text(part[4]), "," if i + 1 < len(parts) else ""))
        lines.append('  ],')
    lines.append('  "classic": {"phase1": 0.09, "phase2": 0, "phase3": 0, "phase4": 0, '
                 '"total": 0.1},')
    lines.append('  "warnings": [],')
    lines.append('  "cut_short": false')
    lines.append('}')
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    folder, schema, files, samples = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(
        sys.argv[4])
    invocations = int(sys.argv[5]) if len(sys.argv) == 6 else 3
    os.makedirs(folder, exist_ok=True)
    random_numbers = random.Random(7)
    for index in range(files):
        with open(os.path.join(folder, "kone%05d.json" % index), "w") as out:
            out.write(export_text(index, schema, samples, invocations, random_numbers))


if __name__ == "__main__":
    main()
