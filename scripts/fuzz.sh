#!/bin/sh
# Runs every libFuzzer target of a fuzzing build for the given number of seconds,
# starting from its saved corpus; new inputs go to a scratch corpus, crashes to
# fuzz/artifacts/.
set -e
build=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/fuzz/artifacts"
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  scratch="$build/corpus/$name"
  mkdir -p "$scratch"
  # Outside seed files (never copied into the project) join when present.
  extra=""
  case "$name" in
    fuzz_gif) [ -d "$root/../shared/corpus/gif/fuzz-seeds" ] && extra="$root/../shared/corpus/gif/fuzz-seeds" ;;
  esac
  echo "== $name for ${seconds}s"
  (cd "$build/bin" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$root/fuzz/artifacts/$name-" "$scratch" "$root/fuzz/corpus/$name" $extra)
done
