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
# The show in a web page (make web, make web-test): Debian's emscripten, headless
# Chromium for the page's test, and dpkg-dev to unpack libxmp's source package.
WEB="emscripten chromium dpkg-dev"

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

# libxmp's Debian source package, unpacked into DIR (for the web build, which
# compiles it to WebAssembly). Adds deb-src entries for the Debian suites this
# machine already uses when there are none. apt checks the files it fetches
# against the suite's signed index.
libxmp_source() {
  dir="$1"
  if ls -d "$dir"/libxmp-*/src >/dev/null 2>&1; then return 0; fi
  if [ -z "$(apt-cache showsrc libxmp 2>/dev/null)" ]; then
    echo "Adding deb-src entries for the Debian suites in use"
    list=/etc/apt/sources.list.d/kelpo-debian-src
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      # The deb822 stanzas of Debian's own archives, as source stanzas.
      awk 'BEGIN { RS=""; ORS="\n\n" }
           /Types:[^\n]*deb/ && /URIs:[^\n]*debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
        /etc/apt/sources.list.d/debian.sources | $SUDO tee "$list.sources" >/dev/null
    fi
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list |
        $SUDO tee "$list.list" >/dev/null
    fi
    $SUDO apt-get update -qq
  fi
  mkdir -p "$dir"
  (cd "$dir" && apt-get source -qq libxmp)
}

case "$1" in
  build) WANT="$BUILD" ;;
  web)   WANT="$WEB" ;;
  libxmp-source) libxmp_source "$2"; exit 0 ;;
  *)     WANT="$BUILD $TEST $WEB" ;;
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
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
