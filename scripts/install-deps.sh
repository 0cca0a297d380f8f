#!/bin/sh
# Installs the Debian packages the project needs that this machine lacks.
#   usage: scripts/install-deps.sh build|run|all|web|libxmp-source DIR|libimagequant-source DIR
#     build: what building the show, its data and its tools needs
#     run:   that and what playing or recording the show needs (`make run`)
#     all:   everything, with the tests, benchmarks, fuzzing and the web page
#            (`make test`)
#     web:   what the web build and its browser test need (`make web`)
#     libxmp-source DIR: unpacks libxmp's Debian source package into DIR
#     libimagequant-source DIR: the same for libimagequant (the scene page's palettes)
# Runs apt-get as root, or through sudo for other users; does nothing when
# everything is already there.
set -e

# Building the show, its data and its tools. The fonts are those the asset
# maker draws the pictures' lettering with (tools/art/font.cpp).
BUILD="cmake ninja-build g++ pkg-config libsdl2-dev libxmp-dev libfreetype-dev libpng-dev
zlib1g-dev fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35 libstb-dev nlohmann-json3-dev
libimagequant-dev"
# Playing the show: the recording without a display goes through ffmpeg.
RUN="ffmpeg"
# Tests, benchmarks and fuzzing: GoogleTest and Google Benchmark, the independent
# peers of our readers and writers (giflib, lib3ds, assimp with its test
# models and its command for the benchmarks, openmpt123, sox), a virtual X server for the window's tests (xdotool and x11-utils drive and measure its window), clang's
# libFuzzer for `make fuzz`, clang-format 14 for the format check, and the certificates npm needs to fetch the glTF
# validator over https (Debian's nodejs only recommends them); man-db and
# bash-completion for the test of the installed man pages and completion.
TEST="ca-certificates libgtest-dev libgmock-dev libbenchmark-dev libgif-dev lib3ds-dev
libassimp-dev assimp-testmodels assimp-utils openmpt123 sox libsox-fmt-all xvfb xauth clang
libclang-rt-14-dev clang-format-14 xdotool x11-utils man-db groff-base bash-completion"
# The show in a web page (make web, make web-test): Debian's emscripten, headless
# Chromium for the page's test, and dpkg-dev to unpack libxmp's source package.
WEB="emscripten chromium dpkg-dev"

# apt-get needs root: as another user it goes through sudo.
SUDO=""
NO_SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else NO_SUDO=1; fi
fi

# A Debian source package (PACKAGE), unpacked into DIR (for the web build, which
# compiles it to WebAssembly). Adds deb-src entries for the Debian suites this
# machine already uses when there are none. apt checks the files it fetches
# against the suite's signed index.
debian_source() {
  package="$1"
  dir="$2"
  if ls -d "$dir"/"$package"-*/ >/dev/null 2>&1; then return 0; fi
  if [ -z "$(apt-cache showsrc "$package" 2>/dev/null)" ]; then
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
  (cd "$dir" && apt-get source -qq "$package")
}

case "${1:-all}" in
  build) WANT="$BUILD" ;;
  run)   WANT="$BUILD $RUN" ;;
  all)   WANT="$BUILD $RUN $TEST $WEB" ;;
  web)   WANT="$WEB" ;;
  libxmp-source) debian_source libxmp "$2"; exit 0 ;;
  libimagequant-source) debian_source libimagequant "$2"; exit 0 ;;
  *)     echo "usage: $0 build|run|all|web|libxmp-source DIR|libimagequant-source DIR" >&2
         exit 2 ;;
esac

missing=""
# The glTF validator of the tests runs on node, its packages installed by npm
# from tests/gltf/package-lock.json. A node from elsewhere that brings its own
# npm will do.
if [ "${1:-all}" = all ] && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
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
if [ -n "$NO_SUDO" ]; then
  echo "install-deps: installing packages needs root, and sudo is not installed;" \
       "run this as root: $0 ${1:-all}" >&2
  exit 1
fi
# sudo does not pass the environment on; env sets it for apt-get either way.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
