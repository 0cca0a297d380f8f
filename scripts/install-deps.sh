#!/bin/sh
# Installs the Debian packages the project needs that this machine lacks.
#   usage: scripts/install-deps.sh build|run|all
#     build: what building the show, its data and its tools needs
#     run:   that and what playing or recording the show needs (`make run`)
#     all:   everything, with the tests, benchmarks and fuzzing (`make test`)
# Runs apt-get as root, or through sudo for other users; does nothing when
# everything is already there.
set -e

# Building the show, its data and its tools. The fonts are those the asset
# maker draws the pictures' lettering with (tools/art/font.cpp).
BUILD="cmake ninja-build g++ pkg-config libsdl2-dev libxmp-dev libfreetype-dev libpng-dev
zlib1g-dev fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35 libstb-dev nlohmann-json3-dev"
# Playing the show: the recording without a display goes through ffmpeg.
RUN="ffmpeg"
# Tests, benchmarks and fuzzing: GoogleTest and Google Benchmark, the independent
# peers of our readers and writers (giflib, lib3ds, assimp and its test
# models, openmpt123, sox), a virtual X server for the window's tests, clang's
# libFuzzer for `make fuzz`.
TEST="libgtest-dev libgmock-dev libbenchmark-dev libgif-dev lib3ds-dev
libassimp-dev assimp-testmodels openmpt123 sox libsox-fmt-all xvfb xauth clang
libclang-rt-14-dev"

case "${1:-all}" in
  build) WANT="$BUILD" ;;
  run)   WANT="$BUILD $RUN" ;;
  all)   WANT="$BUILD $RUN $TEST" ;;
  *)     echo "usage: $0 build|run|all" >&2; exit 2 ;;
esac

missing=""
# The glTF validator of the tests runs on node, its packages installed by npm
# from tests/gltf/package-lock.json. A node from elsewhere that brings its own
# npm will do.
if [ "$1" != build ] && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
  missing="nodejs npm"
fi
for p in $WANT; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done
[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "install-deps: installing packages needs root, and sudo is not installed;" \
       "run this as root: $0 ${1:-all}" >&2
  exit 1
fi
# sudo does not pass the environment on; env sets it for apt-get either way.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
