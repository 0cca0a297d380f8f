#!/bin/sh
# Checks that every tracked C++ file is formatted as .clang-format says, with
# clang-format 14; names each file that is not (clang-format -i FILE mends it).
#   scripts/check-format.sh [SOURCE_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "${1:-.}"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check-format: no clang-format-14 (scripts/install-deps.sh all installs it)" >&2
  exit 1
fi
. "$here/cpp-files.sh"
files=$(cpp_files)
if [ -z "$files" ]; then
  echo "check-format: no C++ files found in $(pwd)" >&2
  exit 1
fi
bad=$(printf '%s\n' "$files" | while IFS= read -r file; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || echo "$file"
done)
if [ -n "$bad" ]; then
  echo "check-format: not formatted as .clang-format says (clang-format -i FILE):"
  echo "$bad" | sed 's/^/  /'
  exit 1
fi
echo "check-format: every C++ file is formatted"
