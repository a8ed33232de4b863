#!/usr/bin/env bash
# Each folder of src/ is a layer, and each layer is one library. A layer uses only its own folder
# and the layers listed before it (or fewer, where it says so); the programs' front ends stand
# side by side at the top and none uses another, except that a program's main.cpp (compiled apart
# from its folder's library) may use every front end of its own program: qv-mcp's picks its
# transport. Checked twice: by the includes of the sources, and by the symbols of the built
# libraries, so a use that no include shows (a declaration written by hand, a link line) is
# caught too.
# usage: layers_test.sh SRC_DIR [FOLDER=LIBRARY.a ...]   (libraries in layer order)
set -euo pipefail
src=$1
shift
layers=(common net http cli commands engine mcp)
# Each program's front ends, the folder of its main.cpp first.
qv_cli_front_ends=(qv_cli)
qv_mcp_front_ends=(qv_mcp mcp_http)
front_ends=("${qv_cli_front_ends[@]}" "${qv_mcp_front_ends[@]}")
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# Layers that stand on fewer than all the layers below them: the command-line framework knows
# nothing of sockets or requests.
declare -A stands_on=([cli]="common")

# What a folder may use: the layers below it (or those it stands on) and itself; a front end also
# has every layer.
allowed_for() {
  local folder=$1 i
  if [[ -n ${stands_on[$folder]:-} ]]; then
    printf '%s\n' ${stands_on[$folder]} "$folder"
    return
  fi
  for i in "${!layers[@]}"; do
    echo "${layers[i]}"
    [[ ${layers[i]} == "$folder" ]] && return
  done
  echo "$folder"
}

# What a program's main.cpp may use besides its folder's own: the program's other front ends.
declare -A main_also=([qv_cli]="${qv_cli_front_ends[*]}" [qv_mcp]="${qv_mcp_front_ends[*]}")

for folder in "${layers[@]}" "${front_ends[@]}"; do
  allowed=" $(allowed_for "$folder" | tr '\n' ' ')"
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"${line#*:}")
    [[ $allowed == *" $included "* ]] && continue
    [[ ${file##*/} == main.cpp && " ${main_also[$folder]:-} " == *" $included "* ]] && continue
    fail "${file#"$src"/} includes from $included/, which $folder/ may not use"
  done < <(grep -H '^#include "[^/"]*/' "$src/$folder"/*.[ch]pp || true)
done
for dir in "$src"/*/; do
  name=$(basename "$dir")
  [[ " ${layers[*]} ${front_ends[*]} " == *" $name "* ]] || fail "src/$name/ is in no layer"
done

# The symbols: every symbol a layer's library needs that some layer defines must be defined by
# the layer itself or by one it may use.
if (($# > 0)); then
  command -v nm >/dev/null || { echo "layers_test: nm is needed for the symbol check" >&2; exit 1; }
  declare -A library
  for pair in "$@"; do library[${pair%%=*}]=${pair#*=}; done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  for folder in "${!library[@]}"; do
    # Weak and inline definitions (templates, inline functions) are everyone's: only strong ones count.
    nm -g --defined-only "${library[$folder]}" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ {print $3}' | sort -u >"$work/$folder.defined"
    nm -g --undefined-only "${library[$folder]}" 2>/dev/null | awk '{print $NF}' | sort -u >"$work/$folder.needed"
  done
  for folder in "${!library[@]}"; do
    allowed=" $(allowed_for "$folder" | tr '\n' ' ')"
    for owner in "${!library[@]}"; do
      [[ $allowed == *" $owner "* ]] && continue
      while IFS= read -r symbol; do
        fail "layer $folder uses $symbol, defined in $owner/, which $folder/ may not use"
      done < <(comm -12 "$work/$folder.needed" "$work/$owner.defined" | head -5)
    done
  done
fi
exit $status
