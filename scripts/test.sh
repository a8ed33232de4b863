#!/usr/bin/env bash
# Complete on a fresh machine: installs dependencies, builds, and runs every test twice — against
# the optimised product, then against the product built with AddressSanitizer and
# UndefinedBehaviorSanitizer. One build tree holds both (QV_SANITIZED_TESTS): the test code, the
# stand-in and the doc generator are compiled once and linked into both sets of test binaries.
# The release set is built first and tested while the rest is built and then tested alongside, so
# a core left idle by a link step or by tests waiting on child processes goes to the other phase;
# the sanitizer phase's output is shown when both are done. (Not at lower priority: on a machine
# busy with other builds it would then hardly progress.)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --no-node-packages
mkdir -p build
# The test-only Node packages (about 120 MB on a fresh clone) download and unpack beside the first
# build, and are there before any test starts.
bash scripts/install-deps.sh --node-packages >build/node-packages.log 2>&1 &
node_packages_run=$!
trap 'kill "$node_packages_run" 2>/dev/null || true' EXIT

jobs=$(nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
# Test entries spend much of their time waiting (on child processes, on deadlines a case runs
# out on purpose), so twice as many run at once as there are cores.
test_jobs=$((jobs * 2))

echo "== release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZED_TESTS=ON >/dev/null
cmake --build build -j "$jobs" --target qv_release_set
if ! wait "$node_packages_run"; then
  cat build/node-packages.log
  exit 1
fi
# The rest of the tree, then the tests of the instrumented set and those that need the whole tree
# built (the packages). Only this step runs the build tool from here on.
(cmake --build build -j "$jobs" &&
  echo "== sanitizer tests" &&
  exec ctest --test-dir build --output-on-failure -j "$test_jobs" -L 'sanitized|whole_tree') >build/sanitized.log 2>&1 &
sanitized_run=$!
# CI (CI=true) or QV_FILE_BY_FILE=1: the product once more, file by file, in a tree of its own
# (build-files/): in a unity batch a file that lacks an include still compiles when an earlier file
# of its batch has it. Only the layers and the two programs, beside the phases above.
files_run=""
if [[ "${CI:-}" == true || "${QV_FILE_BY_FILE:-}" == 1 ]]; then
  (cmake -S . -B build-files -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_UNITY_PRODUCT=OFF -DQV_BUILD_TESTS=OFF &&
    exec cmake --build build-files -j "$jobs" --target qv-cli qv-mcp) >build/files.log 2>&1 &
  files_run=$!
fi
# CI on x86-64 Linux (CI=true), or QV_MACOS_CROSS=1: the two programs and the stand-in
# cross-compiled for macOS on x86-64 (scripts/cross-macos.sh, build-macos/; downloads and the
# target's zlib kept in ~/.cache/qv-cross), beside the phases above. What the platform's headers
# and C++ library reject is otherwise found only by a user there. The pinned toolchain runs on
# x86-64 Linux only; on a Mac the test command's own build is that check.
cross_run=""
if [[ "${QV_MACOS_CROSS:-}" == 1 || ("${CI:-}" == true && "$(uname -sm)" == "Linux x86_64") ]]; then
  QV_CROSS_JOBS="$jobs" bash scripts/cross-macos.sh >build/cross-macos.log 2>&1 &
  cross_run=$!
fi
# When a step below fails, the phases running beside it are stopped too: each one's step first
# (ninja and ctest stop their own children), then the shell running it, so nothing is left running.
stop_beside() {
  local run
  for run in $sanitized_run $files_run $cross_run; do
    pkill -TERM -P "$run" 2>/dev/null || true
    kill "$run" 2>/dev/null || true
  done
}
trap stop_beside EXIT

echo "== release tests"
ctest --test-dir build --output-on-failure -j "$test_jobs" -LE 'sanitized|whole_tree'

echo "== sanitizer build and tests (address, undefined)"
sanitized_status=0
wait "$sanitized_run" || sanitized_status=$?
sanitized_run=""
cat build/sanitized.log
if ((sanitized_status != 0)); then exit "$sanitized_status"; fi

if [[ -n $files_run ]]; then
  echo "== file-by-file build of the product (build-files/)"
  files_status=0
  wait "$files_run" || files_status=$?
  files_run=""
  # Its log only when it failed: the compiler's words name the file and what it lacks.
  if ((files_status != 0)); then cat build/files.log; exit "$files_status"; fi
  echo "every file of src/ compiles on its own"
fi

if [[ -n $cross_run ]]; then
  echo "== macOS x86-64 cross build (build-macos/)"
  cross_status=0
  wait "$cross_run" || cross_status=$?
  cross_run=""
  # Its log only when it failed: every source that does not compile there, with the compiler's words.
  if ((cross_status != 0)); then cat build/cross-macos.log; exit "$cross_status"; fi
  grep '^cross-macos: .*Mach-O' build/cross-macos.log
fi
trap - EXIT

# CI (CI=true) or QV_FUZZ_SMOKE=1: every fuzz target briefly on its seed corpus (scripts/fuzz.sh).
if [[ "${CI:-}" == true || "${QV_FUZZ_SMOKE:-}" == 1 ]]; then
  echo "== fuzz smoke (${QV_FUZZ_SECONDS:-30} s per target)"
  bash scripts/fuzz.sh "${QV_FUZZ_SECONDS:-30}"
fi
