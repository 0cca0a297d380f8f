#!/bin/sh
# Runs every benchmark of a build, from its bin/ directory (where the data is).
set -e
build=${1:-build}
cd "$build/bin"
for b in ./bench_*; do
  [ -x "$b" ] || continue
  echo "== $b"
  "$b" --benchmark_counters_tabular=true
done
