#!/bin/sh
# Interrupts `scenetool convert` and `render` at random moments and checks what
# is left: after every signal that ends a program and can be caught (INT, TERM,
# HUP, QUIT, USR1, USR2, PIPE, ALRM) no temporary file, after SIGKILL at most the
# one it was writing, which the next run to the same OUT removes; OUT is always
# the old file or the new one, whole.
#
#   convert_interrupts.sh SCENETOOL SCENE.3ds [RUNS]
set -u
# SIGQUIT's default action writes a core file: none here.
ulimit -c 0
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scene=$2
runs=${3:-30}
work=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-interrupts-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$scene" "$work/in.3ds"
cd "$work" || exit 1

# The reference files, and OUT already there: it must survive every run.
# png is render's.
run() {
  if [ "$1" = png ]; then
    "$tool" render in.3ds --size 640x480 -o "$2" 2>/dev/null
  else
    "$tool" convert in.3ds "$2" 2>/dev/null
  fi
}
for ext in vrn glb png; do
  run "$ext" "ref.$ext" || { echo "cannot convert or render $scene"; exit 1; }
  cp "ref.$ext" "out.$ext"
done

temps() { ls | grep -c '~tmp-'; }
failures=0
stopped=0
left_by_kill=0
i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  case $((i % 9)) in
    0) sig=INT ;; 1) sig=TERM ;; 2) sig=HUP ;; 3) sig=QUIT ;; 4) sig=USR1 ;;
    5) sig=USR2 ;; 6) sig=PIPE ;; 7) sig=ALRM ;; 8) sig=KILL ;;
  esac
  case $((i % 3)) in 0) ext=glb ;; 1) ext=vrn ;; 2) ext=png ;; esac
  # A random moment within the time a convert takes (the glTF export takes
  # longer than the native format).
  max=60
  [ "$ext" = vrn ] && max=8
  delay=$(awk -v seed="$$$i" -v max="$max" 'BEGIN { srand(seed); printf "%.3f", rand() * max / 1000 }')
  if [ "$ext" = png ]; then
    "$tool" render in.3ds --size 640x480 -o "out.$ext" 2>/dev/null &
  else
    "$tool" convert in.3ds "out.$ext" 2>/dev/null &
  fi
  pid=$!
  sleep "$delay"
  kill -s "$sig" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ $? -gt 128 ] && stopped=$((stopped + 1))
  left=$(temps)
  if ! cmp -s "out.$ext" "ref.$ext"; then
    echo "run $i ($sig after ${delay}s, .$ext): OUT is not whole"
    failures=$((failures + 1))
  fi
  if [ "$sig" = KILL ]; then
    [ "$left" -gt 0 ] && left_by_kill=$((left_by_kill + 1))
    if [ "$left" -gt 1 ]; then
      echo "run $i (KILL): $left temporary files"
      failures=$((failures + 1))
    fi
    run "$ext" "out.$ext"
    if [ "$(temps)" -ne 0 ]; then
      echo "run $i: the next convert left the killed one's temporary file: $(ls | grep '~tmp-')"
      failures=$((failures + 1))
      rm -f ./*~tmp-*
    fi
  elif [ "$left" -ne 0 ]; then
    echo "run $i ($sig after ${delay}s): temporary file left: $(ls | grep '~tmp-')"
    failures=$((failures + 1))
    rm -f ./*~tmp-*
  fi
done
echo "$runs converts and renders signalled, $stopped of them ended by the signal: $failures faults;" \
  "SIGKILL left a temporary file $left_by_kill times, each removed by the next convert"
[ "$failures" -eq 0 ]
