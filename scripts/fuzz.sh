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
  # Outside seed files (never copied into the project) join when present: the
  # shared corpus's GIF fuzz seeds and its real-world GIFs, which reach parts of
  # the decoder that small made-up files do not. The corpus is found where the
  # build's KELPO_SHARED_CORPUS option looks for it; the variable of that name
  # points elsewhere.
  shared=${KELPO_SHARED_CORPUS:-$root/../shared/corpus}
  extra=""
  case "$name" in
    fuzz_gif)
      for seeds in "$shared/gif/fuzz-seeds" "$shared/gif/real"; do
        [ -d "$seeds" ] && extra="$extra $seeds"
      done ;;
  esac
  echo "== $name for ${seconds}s"
  (cd "$build/bin" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$root/fuzz/artifacts/$name-" "$scratch" "$root/fuzz/corpus/$name" $extra)
done
