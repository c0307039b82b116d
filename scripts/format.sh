#!/usr/bin/env bash
# Formats the project's C++ sources with clang-format-14 and the root .clang-format.
#   scripts/format.sh           format every tracked .h and .cpp file in place
#   scripts/format.sh --check   change nothing; list the files that differ, exit 1 if any do
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "format: clang-format-14 is not installed (scripts/setup.sh installs it)" >&2; exit 2; }

mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "$check" = 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$format" -i
  exit 0
fi

# --dry-run --Werror fails for a file whose formatting would change.
unformatted=()
for f in "${files[@]}"; do
  "$format" --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ "${#unformatted[@]}" -gt 0 ]; then
  echo "format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format (run scripts/format.sh):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "format: all ${#files[@]} C++ files follow .clang-format"
