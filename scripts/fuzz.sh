#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang + libFuzzer + AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for the given number of seconds (default 30), at most two at a time, starting
# from its seed corpus in fuzz/corpus/<target>. A crash, leak, hang or broken invariant fails the
# script; the input that caused it is left in build-fuzz/artifacts/ and the log in build-fuzz/logs/.
# New inputs the fuzzer finds go to build-fuzz/corpus/, never into the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "usage: scripts/fuzz.sh [seconds per target]" >&2; exit 2; }

QV_INSTALL_FUZZ=1 bash scripts/install-deps.sh
clangxx=clang++
if [[ "$(uname -s)" == "Darwin" ]]; then
  clangxx="$(brew --prefix llvm)/bin/clang++"  # Apple's clang ships no libFuzzer
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target qv_fuzz

targets=()
for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
mkdir -p build-fuzz/logs build-fuzz/artifacts

# One target: its own working corpus (seeds read as well), a per-input limit of 10 s as the hang
# check, the table-made dictionary for the command line.
run_target() {
  local name=$1 options=()
  mkdir -p "build-fuzz/corpus/$name"
  if [[ "$name" == command_line || "$name" == completion ]]; then options+=(-dict=build-fuzz/fuzz/command_line.dict); fi
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/${name}-" ${options[@]+"${options[@]}"} \
    "build-fuzz/corpus/$name" "fuzz/corpus/$name" >"build-fuzz/logs/$name.log" 2>&1
}

# Two at a time (two cores, and the machine is shared). Every target runs equally long, so
# pairs started together also finish together.
statuses=()
echo "== fuzzing ${#targets[@]} targets, ${seconds} s each"
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for name in "${targets[@]:i:2}"; do
    run_target "$name" &
    pids+=("$!")
  done
  for pid in "${pids[@]}"; do
    rc=0
    wait "$pid" || rc=$?
    statuses+=("$rc")
  done
done

failed=0
printf '%-14s %12s %10s  %s\n' target execs exec/s result
for i in "${!targets[@]}"; do
  name=${targets[i]}
  log="build-fuzz/logs/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  result=ok
  if [[ ${statuses[i]} -ne 0 ]]; then
    result="FAILED (exit ${statuses[i]}), see $log"
    failed=1
  fi
  printf '%-14s %12s %10s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "$result"
done
if ((failed)); then
  for i in "${!targets[@]}"; do
    if [[ ${statuses[i]} -ne 0 ]]; then
      echo "---- ${targets[i]}" >&2
      grep -E -A25 'ERROR: |invariant broken|SUMMARY' "build-fuzz/logs/${targets[i]}.log" | head -60 >&2 || true
    fi
  done
fi
exit "$failed"
