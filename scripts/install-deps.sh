#!/bin/sh
# Installs the Debian packages the project needs that this machine lacks.
# Runs apt-get as root, or through sudo for other users; does nothing when
# everything is already there.
set -e

# Building the show and its tools.
BUILD="cmake ninja-build g++ clang pkg-config libsdl2-dev libxmp-dev libfreetype-dev
fonts-dejavu-core fonts-urw-base35 libpng-dev zlib1g-dev ffmpeg libstb-dev nlohmann-json3-dev"
# Tests, benchmarks and fuzzing: independent peers of our readers and writers.
TEST="libgtest-dev libgmock-dev libbenchmark-dev libgif-dev lib3ds-dev
libassimp-dev assimp-testmodels openmpt123 sox libsox-fmt-all xvfb xauth
libclang-rt-14-dev"

case "$1" in
  build) WANT="$BUILD" ;;
  *)     WANT="$BUILD $TEST" ;;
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
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
