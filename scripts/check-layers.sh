#!/bin/sh
# Checks HACKING's layer rule: each folder includes only its own headers and
# those of the layers it stands on. Prints every include that breaks it, with
# the file and line, and exits 1 when there is one.
#   scripts/check-layers.sh [SOURCE_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "${1:-.}"

# folder: the folders whose headers it may include (its own always).
allowed() {
  case $1 in
    fileio) echo "" ;;
    gif) echo "" ;;
    image) echo "fileio gif" ;;
    scene) echo "fileio image" ;;  # image: scene/gltf's texture loader only
    view) echo "fileio gif image scene" ;;
    platform) echo "fileio image" ;;
    display) echo "fileio platform" ;;
    gifload) echo "fileio gif display platform" ;;
    render) echo "fileio gif image scene view platform display gifload" ;;
    demo) echo "fileio gif image scene view platform display gifload render" ;;
    # The page is the top of the web build, above the tools it borrows from.
    web) echo "fileio gif image scene view platform display gifload render demo tools" ;;
    tools) echo "fileio gif image scene view platform display gifload render demo" ;;
    examples) echo "scene" ;;
    *) echo "*" ;;  # tests, bench, fuzz, cmake: any layer
  esac
}

status=0
found=$(mktemp)
trap 'rm -f "$found"' EXIT
. "$here/cpp-files.sh"
dirs=$(cpp_files | cut -d/ -f1 | sort -u)
if [ -z "$dirs" ]; then
  echo "check-layers: no C++ files found in $(pwd)" >&2
  exit 1
fi
for dir in $dirs; do
  [ -d "$dir" ] || continue
  ok=$(allowed "$dir")
  [ "$ok" = "*" ] && continue
  # Lines "file:line:#include "top/...""
  cpp_files "$dir" | xargs grep -Hn '^#include "[^"]*/' 2>/dev/null |
    while IFS= read -r hit; do
      top=$(printf '%s\n' "$hit" | sed 's/.*#include "\([^/"]*\)\/.*/\1/')
      [ "$top" = "$dir" ] && continue
      case " $ok " in *" $top "*) continue ;; esac
      echo "$hit: $dir may not include $top/"
    done
done >"$found"
if [ -s "$found" ]; then
  cat "$found"
  status=1
fi
[ $status -eq 0 ] && echo "check-layers: every folder includes only the layers below it"
exit $status
