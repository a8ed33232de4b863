#!/usr/bin/env bash
# Complete on a fresh machine: installs dependencies, builds, and runs every test twice — in the
# optimised build, then in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# The sanitizer tree is built and tested alongside the optimised build and its tests, so a core
# left idle by a link step or by tests waiting on child processes goes to the other phase; its
# output is shown when both are done. (Not at lower priority: on a machine busy with other builds
# it would then hardly progress.)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
# Test entries spend much of their time waiting (on child processes, on deadlines a case runs
# out on purpose), so twice as many run at once as there are cores.
test_jobs=$((jobs * 2))

echo "== release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
mkdir -p build-asan
(cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON >/dev/null &&
  ninja -C build-asan -j "$jobs" &&
  echo "== sanitizer tests" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    exec ctest --test-dir build-asan --output-on-failure -j "$test_jobs") >build-asan/run.log 2>&1 &
asan_run=$!
# When a step below fails, the sanitizer phase is stopped too: its step first (ninja and ctest stop
# their own children), then the shell running it, so nothing is left running.
trap 'pkill -TERM -P "$asan_run" 2>/dev/null; kill "$asan_run" 2>/dev/null || true' EXIT

cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$test_jobs"

echo "== sanitizer build and tests (address, undefined)"
asan_status=0
wait "$asan_run" || asan_status=$?
trap - EXIT
cat build-asan/run.log
if ((asan_status != 0)); then exit "$asan_status"; fi

# CI (CI=true) or QV_FUZZ_SMOKE=1: every fuzz target briefly on its seed corpus (scripts/fuzz.sh).
if [[ "${CI:-}" == true || "${QV_FUZZ_SMOKE:-}" == 1 ]]; then
  echo "== fuzz smoke (${QV_FUZZ_SECONDS:-30} s per target)"
  bash scripts/fuzz.sh "${QV_FUZZ_SECONDS:-30}"
fi
