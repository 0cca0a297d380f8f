#!/bin/sh
# cmake --install into a fresh prefix, then everything used from there as a
# user or packager would, from a folder that holds nothing of the build:
# scenetool and its player, the show with its data, both man pages, the bash
# completion, and a program built against the glTF export with pkg-config
# that runs without LD_LIBRARY_PATH.
#   usage: install_test.sh BUILD_DIR CXX
set -eu
build=$1
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || fail "cmake --install failed"
mkdir "$work/elsewhere"
cd "$work/elsewhere"
scene=$build/bin/1.3ds

"$prefix/bin/scenetool" info "$scene" | grep -q "frames:           0 to 100" ||
  fail "the installed scenetool does not read the scene"
"$prefix/bin/scenetool" play "$scene" --headless --speed 64 ||
  fail "the installed scenetool does not start its player"

# The show, from a folder without its data, reads every file it opens from the
# prefix.
"$prefix/bin/demo" --headless --mute --keys 300:esc --trace "$work/trace.txt" ||
  fail "the installed show does not run"
grep -q "open .* ok" "$work/trace.txt" || fail "the installed show opened nothing"
if grep "open .* missing\|open .* bad" "$work/trace.txt"; then fail "the installed show misses its data"; fi

for page in "$prefix/share/man/man1/scenetool.1" "$prefix/share/man/man6/demo.6"; do
  [ -f "$page" ] || fail "no $page"
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
  man -l "$page" 2>/dev/null | grep -q "DESCRIPTION" || fail "man -l does not render $page"
done
man -l "$prefix/share/man/man1/scenetool.1" 2>/dev/null | grep -q -- "--jobs N" ||
  fail "scenetool(1) lacks the commands' help"

completion=$prefix/share/bash-completion/completions/scenetool
[ -f "$completion" ] || fail "no bash completion"
if [ -f /usr/share/bash-completion/bash_completion ]; then
  offered=$(PATH="$prefix/bin:$PATH" bash -c '
    . /usr/share/bash-completion/bash_completion
    . "$1"
    COMP_WORDS=(scenetool render --fr); COMP_CWORD=2; COMP_LINE="scenetool render --fr"
    COMP_POINT=${#COMP_LINE}
    _scenetool scenetool --fr render
    echo "${COMPREPLY[*]}"
    COMP_WORDS=(scenetool co); COMP_CWORD=1; COMP_LINE="scenetool co"; COMP_POINT=12
    _scenetool scenetool co scenetool
    echo "${COMPREPLY[*]}"' sh "$completion")
  [ "$offered" = "--frame --frames
convert" ] || fail "the completion offers '$offered'"
fi

cat > "$work/export.cpp" <<'CPP'
#include <cstdio>
#include <cstdlib>

#include "scene/gltf/gltf.h"
#include "scene/scene.h"

int main(int argc, char** argv) {
    scene_init(opt_hierarchy | opt_morph | opt_normals);
    Scene* scene = nullptr;
    if (argc < 2 || scene_alloc(&scene) || scene_load(argv[1], scene)) return 1;
    scene_set_current(scene);
    GltfOptions options;
    gltf_default_options(&options);
    GltfDocument document{};
    if (gltf_export(&options, nullptr, &document)) return 1;
    std::printf("%zu\n", document.size);
    gltf_free_document(&document);
    return 0;
}
CPP
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# The one line docs/engine.md gives for a prefix outside the loader's path.
"$cxx" -std=c++20 "$work/export.cpp" -o "$work/export" $(pkg-config --cflags --libs kelposcene-gltf) \
  -Wl,-rpath,"$(pkg-config --variable=libdir kelposcene)" || fail "cannot build against kelposcene-gltf"
size=$(env -u LD_LIBRARY_PATH "$work/export" "$scene") || fail "the glTF consumer does not run"
[ "$size" -gt 1000 ] || fail "the glTF consumer wrote $size bytes"
echo "install test: passed"
