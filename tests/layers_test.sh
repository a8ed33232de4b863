#!/usr/bin/env bash
# Each folder of src/ is a layer: a file includes only from its own folder and the folders
# listed before it, so nothing below reaches up into what builds on it.
# usage: layers_test.sh SRC_DIR
set -euo pipefail
src=$1
layers=(common net http cli commands app mcp)
status=0
for i in "${!layers[@]}"; do
  allowed=("${layers[@]:0:i+1}")
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"${line#*:}")
    if [[ " ${allowed[*]} " != *" $included "* ]]; then
      echo "FAIL: ${file#"$src"/} includes from $included/, a layer above ${layers[i]}/" >&2
      status=1
    fi
  done < <(grep -H '^#include "[^/"]*/' "$src/${layers[i]}"/*.[ch]pp || true)
done
for dir in "$src"/*/; do
  name=$(basename "$dir")
  [[ " ${layers[*]} " == *" $name "* ]] || { echo "FAIL: src/$name/ is in no layer" >&2; status=1; }
done
exit $status
