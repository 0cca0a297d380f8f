#!/bin/sh
# Says why each skipped test of a build's last ctest run was skipped: ctest
# lists them, but shows a test's own output only when it fails.
#   usage: scripts/skip-reasons.sh [BUILD_DIR]
log="${1:-build}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); sub(/  # GetParam.*/, ""); name = $0; next }
  /: Skipped$/ { reason = ""; grab = 1; next }
  grab && /^\[  SKIPPED \]/ { printf "skipped: %s: %s\n", name, reason; grab = 0; next }
  grab { reason = reason (reason == "" ? "" : " ") $0 }
' "$log"
