#!/bin/sh
# Measures how closely a window run keeps the show's timeline: runs the show
# headless (the virtual clock) and in a window under a private Xvfb, both with a
# trace, and compares the traces line by line. Prints, for each part of the show,
# the largest deviation of an event from its virtual time, and the end's.
#   usage: scripts/window-timing.sh [BUILD_DIR [OUT_DIR [DEMO_OPTION...]]]
# The window's sound goes to SDL's dummy driver unless SDL_AUDIODRIVER says
# otherwise (SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=FILE writes it to a file).
# Exits 1 when the traces differ in their events or an event is more than
# TOLERANCE_MS (default 15) off.
set -u
build="${1:-build}"
out="${2:-$(mktemp -d)}"
[ $# -gt 2 ] && shift 2 || set --
demo="$(cd "$build/bin" && pwd)/demo"
tolerance="${TOLERANCE_MS:-15}"
mkdir -p "$out"

(cd "$build/bin" && "$demo" --headless --trace "$out/headless.txt" "$@" >/dev/null) || exit 1
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
(cd "$build/bin" && xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  "$demo" --trace "$out/window.txt" "$@" >/dev/null)
echo "window run: exit status $?; traces in $out"

# The parts of the show begin at these events.
awk -v tolerance="$tolerance" '
  function part_of(event) {
    if (event ~ /^open TEXTURE\\O-CRD1/) return "credit pictures"
    if (event ~ /^scene_pass 0/) return "3D passes"
    if (event ~ /^tunnel_run/ && part == "3D passes") return "tunnel"
    if (event ~ /^credits_scroll/) return "credits scroll"
    if (event ~ /^music stop/) return "end"
    if (part == "end" || part == "teardown") return "teardown"
    return part
  }
  FNR == NR { vt[FNR] = $1; $1 = ""; ve[FNR] = $0; n = FNR; next }
  {
    if (FNR > n) { extra++; next }
    wt = $1; $1 = ""
    if ($0 != ve[FNR]) { if (!mismatch) mismatch = FNR ": " ve[FNR] " /" $0; next }
    part = part_of(substr($0, 2))
    if (!(part in worst)) { order[++parts] = part; worst[part] = 0; late[part] = 0 }
    d = wt - vt[FNR]
    if (d < 0 ? -d > worst[part] : d > worst[part]) { worst[part] = d < 0 ? -d : d; at[part] = vt[FNR] }
    if (d > late[part]) late[part] = d
    compared++
    if (part == "teardown") { teardown = teardown sprintf("  %s %+d ms\n", $0, d); next }
    lines++; if (d > tolerance || -d > tolerance) over++
    if (part == "end") { end_v = vt[FNR]; end_w = wt }
  }
  END {
    if (mismatch) print "events differ at line " mismatch
    if (extra || compared < n && !mismatch) print "traces differ in length"
    for (i = 1; i <= parts; i++)
      printf "%-16s largest deviation %4d ms (at %d ms)\n", order[i], worst[order[i]], at[order[i]]
    printf "end (music stop): window %d ms, virtual %d ms (%+d ms)\n", end_w, end_v, end_w - end_v
    printf "%d events compared, %d more than %d ms off\n", lines, over, tolerance
    printf "teardown:\n%s", teardown
    exit (mismatch || extra || over) ? 1 : 0
  }' part="logos" "$out/headless.txt" "$out/window.txt"
