#!/usr/bin/env bash
# Formats every C++ source of the tree with clang-format and the tree's .clang-format.
# usage: format.sh [--check]   (--check: change nothing, exit 1 when a file is not formatted)
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.c' ':!:tests/mcp/node_modules')
if [[ "${1:-}" == --check ]]; then
  exec clang-format --dry-run -Werror "${files[@]}"
fi
clang-format -i "${files[@]}"
