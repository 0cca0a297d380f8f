# Sourced by the checks: cpp_files lists the project's C++ files under the
# folders given (all when none): git's list in a checkout, else every one
# outside the build folders (a copy without git).
cpp_files() {
  if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- "$@" | grep -E '\.(cpp|h)$' || true
  else
    find "${@:-.}" -path './build*' -prune -o -name node_modules -prune -o -type f \
      \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||'
  fi
}
