#!/bin/sh
# Runs every benchmark of a build, from its bin/ directory (where the data is),
# then times whole commands beside the peer's: `scenetool convert` of the show's
# scene to .glb and `assimp export` of the same file, each run as a user runs it.
set -e
build=${1:-build}
runs=${RUNS:-20}
cd "$build/bin"
for b in ./bench_*; do
  [ -x "$b" ] || continue
  echo "== $b"
  "$b" --benchmark_counters_tabular=true
done

# Milliseconds a run of the command, the mean of $runs runs.
mean_ms() {
  start=$(date +%s%N)
  i=0
  while [ "$i" -lt "$runs" ]; do
    "$@" >/dev/null 2>&1
    i=$((i + 1))
  done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000))e-3 | awk '{ printf "%.1f", $1 }'
}

if [ -x ./scenetool ] && [ -f 1.3ds ] && command -v assimp >/dev/null 2>&1; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  echo "== convert 1.3ds to .glb, $runs runs each (ms a run)"
  echo "scenetool convert: $(mean_ms ./scenetool convert 1.3ds "$out/ours.glb")"
  echo "assimp export:     $(mean_ms assimp export 1.3ds "$out/peer.glb")"
fi
