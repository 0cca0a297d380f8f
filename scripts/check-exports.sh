#!/bin/sh
# Checks that a shared library exports exactly the names its public headers mark
# with KELPOSCENE_API: check-exports.sh LIBRARY HEADER...
# Prints the names exported without the mark, and the marked names not exported.
set -eu
library=$1
shift
exported=$(mktemp)
declared=$(mktemp)
trap 'rm -f "$exported" "$declared"' EXIT
# C++ names demangled to their bare identifier, without arguments or namespace
# (the engine's API has neither overloads nor namespaces).
# The sanitizer build's own markers (__odr_asan.NAME) are not the library's.
nm -D --defined-only "$library" | awk '{ print $NF }' | grep -v '^__odr_asan' | c++filt |
  sed -e 's/(.*//' -e 's/.*:://' | sort -u >"$exported"
# The identifier before the first "(" or "[" of each marked declaration.
grep -h 'KELPOSCENE_API' "$@" | grep -v '^#define' |
  sed -e 's/[([].*//' -e 's/.*[^A-Za-z0-9_]//' | sort -u >"$declared"
status=0
unmarked=$(comm -23 "$exported" "$declared")
missing=$(comm -13 "$exported" "$declared")
if [ -n "$unmarked" ]; then
  echo "exported by $library without KELPOSCENE_API:"; echo "$unmarked" | sed 's/^/  /'
  status=1
fi
if [ -n "$missing" ]; then
  echo "marked KELPOSCENE_API but not exported by $library:"; echo "$missing" | sed 's/^/  /'
  status=1
fi
[ $status -eq 0 ] && echo "$library exports the $(wc -l <"$declared") names of the public headers"
exit $status
