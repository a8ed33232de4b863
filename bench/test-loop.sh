#!/usr/bin/env bash
# The test loop of two revisions, measured in one run on one machine (dependencies installed):
#
#   bench/test-loop.sh OLD_REV NEW_REV [LOG_DIR]
#
# For each revision, in fresh clones in a temporary directory:
#   clean clone, empty cache   `bash scripts/test.sh`, with CCACHE_DIR an empty directory
#   clean clone, warm cache    the same in a second clone, with the cache the first one filled
#                              (only when the revision compiles through ccache)
#   warm re-run                the test command again in that clone: nothing to rebuild
#   edit-build-test            one line of code added to a command group file, then the unit-test
#                              binary built and run
#   qv-cli alone               a new build directory, the qv-cli target only, without ccache
#   all targets                a new build directory, every target of the release tree, without
#                              ccache, nothing else running
# and, from the time stamps of the cold run's output: the release build (until its tests start),
# the release tests, the time from their end to the end of the run (the rest of the sanitizer
# phase), the sanitizer tests.
#
# Each figure is wall seconds and, in parentheses, the processor seconds of all it ran.
# The IPC tests own a machine-wide socket path: run this while nothing else runs them. Other builds
# on the machine change the figures, so the load average is printed with them.
set -euo pipefail

[[ $# -ge 2 ]] || { echo "usage: $0 OLD_REV NEW_REV [LOG_DIR]" >&2; exit 2; }
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log_dir="${3:-$(mktemp -d "${TMPDIR:-/tmp}/test-loop-logs.XXXXXX")}"
mkdir -p "$log_dir"
echo "logs: $log_dir" >&2
jobs=$(nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)

now() { if [[ -n "${EPOCHREALTIME:-}" ]]; then echo "${EPOCHREALTIME/,/.}"; else date +%s; fi; }

# timed KEY LOG DIR COMMAND...: runs the command in DIR, output to LOG, and keeps its figure under
# KEY. On a machine shared with other builds the wall time grows with the load, the processor
# time much less.
declare -A figure
timed() {
  local key="$1" log="$2" dir="$3" t
  shift 3
  local mark=""
  # A failed run is still timed, and marked: an old revision's flaky test must not hide the figures.
  t=$( { TIMEFORMAT='%R %U %S'; time (cd "$dir" && "$@" >"$log" 2>&1); } 2>&1 ) ||
    { echo "failed: $* (see $log)" >&2; mark=", failed"; t=$(tail -n 1 <<<"$t"); }
  figure[$key]=$(awk -v mark="$mark" '{ printf "%.0f (%.0f cpu%s)", $1, $2 + $3, mark }' <<<"$t")
}
load() { uptime | sed 's/.*load averages*: *//'; }

# Runs "$@" with every output line prefixed by the time it arrived; fails when the command fails.
stamped() {
  "$@" 2>&1 | while IFS= read -r line; do printf '%s %s\n' "$(now)" "$line"; done
}

# Seconds between the first stamped line matching $2 and the first later one matching $3.
between() {
  awk -v from="$2" -v to="$3" '
    start == "" && $0 ~ from { start = $1; next }
    start != "" && $0 ~ to { printf "%.0f", $1 - start; exit }' "$1"
}

# Seconds from the first stamped line matching $2 to the last line.
after() {
  awk -v from="$2" 'start == "" && $0 ~ from { start = $1 } { last = $1 }
    END { if (start != "") printf "%.0f", last - start }' "$1"
}

clone() {
  git clone -q "$repo_root" "$2"
  git -C "$2" checkout -q "$1"
}

measure() {
  local rev="$1" key="$2" dir="$work/$2"
  mkdir -p "$dir"
  export CCACHE_DIR="$dir/ccache"
  local cold="$dir/cold" warm="$dir/warm" log="$log_dir/$key-cold.log"

  clone "$rev" "$cold"
  echo "[$rev] clean clone, empty cache (load $(load))" >&2
  timed "$key.cold" "$log" "$cold" stamped bash scripts/test.sh
  figure[$key.release_build]=$(between "$log" '== release build' 'Test project')
  figure[$key.release_tests]=$(grep 'Total Test time' "$log" | sed -n 1p | awk '{ printf "%.0f", $(NF-1) }')
  figure[$key.asan_wait]=$(after "$log" 'Total Test time')
  figure[$key.asan_tests]=$(grep 'Total Test time' "$log" | sed -n 2p | awk '{ printf "%.0f", $(NF-1) }')
  figure[$key.tests]=$(grep -Eo 'tests failed out of [0-9]+' "$log" | awk '{ printf "%s%s", sep, $NF; sep = " + " }')

  if grep -q 'ccache' "$cold/build/CMakeCache.txt" "$cold/build/CMakeFiles/rules.ninja" 2>/dev/null; then
    clone "$rev" "$warm"
    echo "[$rev] clean clone, warm cache (load $(load))" >&2
    timed "$key.warm_clone" "$log_dir/$key-warm.log" "$warm" bash scripts/test.sh
  else
    warm="$cold"
    figure[$key.warm_clone]="no ccache"
  fi

  echo "[$rev] warm re-run (load $(load))" >&2
  timed "$key.rerun" "$log_dir/$key-rerun.log" "$warm" bash scripts/test.sh

  # A real change, so neither ninja nor ccache may skip the compilation.
  echo "[$rev] edit-build-test (load $(load))" >&2
  echo "[[maybe_unused]] static const int bench_edit_$RANDOM = 1;" >>"$warm/src/commands/group_commands.cpp"
  edit_cycle() { cmake --build build -j "$jobs" --target qv_unit_tests && build/qv_unit_tests; }
  timed "$key.edit" "$log_dir/$key-edit.log" "$warm" edit_cycle
  git -C "$warm" checkout -q -- src/commands/group_commands.cpp

  echo "[$rev] qv-cli alone (load $(load))" >&2
  cmake -S "$warm" -B "$warm/build-cli" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  CCACHE_DISABLE=1 timed "$key.cli" "$log_dir/$key-cli.log" "$warm" cmake --build "$warm/build-cli" -j "$jobs" --target qv-cli

  echo "[$rev] all targets (load $(load))" >&2
  cmake -S "$warm" -B "$warm/build-all" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1
  CCACHE_DISABLE=1 timed "$key.all" "$log_dir/$key-all.log" "$warm" cmake --build "$warm/build-all" -j "$jobs"
  rm -rf "$cold" "$warm"
}

old=$(git -C "$repo_root" rev-parse --short "$1")
new=$(git -C "$repo_root" rev-parse --short "$2")
echo "start: $(date -u '+%Y-%m-%d %H:%M UTC'), $jobs cores, load $(load)" >&2
measure "$old" old
measure "$new" new
echo "end: $(date -u '+%Y-%m-%d %H:%M UTC'), load $(load)" >&2

row() { printf '| %s | %s | %s |\n' "$1" "${figure[old.$2]}" "${figure[new.$2]}"; }
echo "| wall seconds (processor seconds) | $old | $new |"
echo "|---|---|---|"
row '`scripts/test.sh`, clean clone, empty ccache' cold
row '`scripts/test.sh`, clean clone, warm ccache' warm_clone
row '`scripts/test.sh` again in the same clone' rerun
row 'edit a command group file, build and run the unit tests' edit
row '`qv-cli` alone, new build directory, no ccache' cli
row 'every target of the release tree, new build directory, no ccache' all
row 'in the clean-clone run: release build, until its tests start' release_build
row 'in the clean-clone run: release tests' release_tests
row 'in the clean-clone run: after the release tests, until the end' asan_wait
row 'in the clean-clone run: sanitizer tests' asan_tests
row 'ctest entries (release + sanitizer)' tests
