#!/bin/sh
# Fails when a C++ source is not formatted as .clang-format says (clang-format-14, the Debian 12 one).
# With --fix, formats them in place instead.
set -e
cd "$(dirname "$0")/.."
files=$(find platform framework game app tools tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ "${1:-}" = "--fix" ]; then
  echo "$files" | xargs clang-format-14 -i
else
  echo "$files" | xargs clang-format-14 --dry-run -Werror
fi
