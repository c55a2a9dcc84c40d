#!/bin/sh
# Fails when a C++ file of ours is not formatted with the committed .clang-format.
root=${1:?source root}
cd "$root" || exit 1
command -v clang-format >/dev/null || { echo "clang-format is not installed"; exit 1; }
find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs clang-format --dry-run -Werror
