#!/bin/sh
# Runs every libFuzzer target of a fuzzing build for the given number of seconds,
# starting from its saved corpus; new inputs go to a scratch corpus, crashes to
# fuzz/artifacts/. Targets named after the two arguments run alone.
#   scripts/fuzz.sh [BUILD [SECONDS [TARGET...]]]
set -e
build=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-600}
[ $# -gt 2 ] && shift 2 || set --
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/fuzz/artifacts"
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  if [ $# -gt 0 ]; then
    case " $* " in *" $name "*) ;; *) continue ;; esac
  fi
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
    # Whole scenes in, through the export and the viewer: the scene readers'
    # corpora and the shared corpus's real-world 3DS files are their seeds.
    fuzz_gltf_export|fuzz_view)
      for seeds in "$root/fuzz/corpus/fuzz_3ds_motion" "$root/fuzz/corpus/fuzz_3ds_world" \
                   "$root/fuzz/corpus/fuzz_vrn" "$shared/3ds"; do
        [ -d "$seeds" ] && extra="$extra $seeds"
      done ;;
  esac
  own="$root/fuzz/corpus/$name"
  [ -d "$own" ] || own=""
  echo "== $name for ${seconds}s"
  (cd "$build/bin" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$root/fuzz/artifacts/$name-" "$scratch" $own $extra)
done
