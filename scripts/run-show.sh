#!/bin/sh
# Plays the show for `make run`: in a window when there is a display to open one
# on, otherwise recorded into a video file beside the build.
#   usage: scripts/run-show.sh [BUILD_DIR]
set -u
build="${1:-build}"
demo="$build/bin/demo"
if [ ! -x "$demo" ]; then
  echo "run-show: $demo is not built yet (make build)" >&2
  exit 1
fi

# The show's own status when it ran; 3 means that no window could be opened.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$demo"
  status=$?
  [ "$status" -ne 3 ] && exit "$status"
  echo "run-show: no window could be opened; recording the show instead" >&2
fi

video="$build/show.mp4"
echo "run-show: no display, so the show is recorded into $video" >&2
"$demo" --record "$video"
status=$?
if [ "$status" -eq 0 ]; then
  echo "run-show: done; play $video with any video player (for example: ffplay $video)" >&2
fi
exit "$status"
