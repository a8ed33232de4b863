#!/usr/bin/env bash
# A large answer against the floor for a client that must hold the whole answer before printing
# it: bench/floor_hold.c (a raw loopback socket, one buffer mapped at the answer's size with large
# pages asked for, one write; built here), which always reads the answer with a Content-Length.
# qv-cli's `env list` takes the same answer with a Content-Length and chunked (16 KiB chunks),
# written to /dev/null and through a pipe, each output one hyperfine run with every command in it.
# Targets: qv-cli at most 1.1 times the floor with a Content-Length, 1.2 times chunked. With a
# second build directory (the build from before), its qv-cli runs beside in the same runs.
# Prints PASS/FAIL against the targets but exits 0 unless something failed to run.
#
#   bench/bench_floor.sh [BUILD_DIR [BEFORE_BUILD_DIR]]   (default: build/ in the repository)
#   QV_BENCH_RUNS=30 QV_BENCH_MIB=64 tune the count and the size.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo_root/build}"
before_dir="${2:-}"
runs="${QV_BENCH_RUNS:-30}"
size_mib="${QV_BENCH_MIB:-64}"
rss_runs=1

# shellcheck source=bench/common.sh
source "$repo_root/bench/common.sh"
before_cli="$(before_cli_of "$before_dir")"
floor="$work/floor_hold"
"${CC:-cc}" -O2 -o "$floor" "$repo_root/bench/floor_hold.c" || die "could not build the floor"

# Two stand-ins at once, so each run has every command in it: one answers with a Content-Length,
# the other chunked.
size=$((size_mib * 1024 * 1024))
chunked_pid=""
trap 'if [[ -n "$chunked_pid" ]]; then kill "$chunked_pid" 2>/dev/null || true; wait "$chunked_pid" 2>/dev/null || true; fi; cleanup' EXIT
start_standin --body-size "$size" --chunked --chunk-size 16384
chunked_port=$port
chunked_pid=$standin_pid
standin_pid=""
mv "$work/standin.out" "$work/chunked.out"
start_standin --body-size "$size"
length_port=$port

# Every command must print the same answer before its time means anything.
"$floor" "$length_port" /api/env/page $((size_mib + 16)) >"$work/floor.out" || die "the floor failed"
for p in "$length_port" "$chunked_port"; do
  "$cli" --port "$p" env list >"$work/cli.out" || die "qv-cli failed (port $p)"
  cmp -s "$work/floor.out" "$work/cli.out" || die "qv-cli and the floor printed different answers"
done

commands=(-n floor "$floor $length_port /api/env/page $((size_mib + 16))"
          -n "qv-cli length" "$cli --port $length_port env list"
          -n "qv-cli chunked" "$cli --port $chunked_port env list")
if [[ -n "$before_cli" ]]; then
  commands+=(-n "before length" "$before_cli --port $length_port env list"
             -n "before chunked" "$before_cli --port $chunked_port env list")
fi

echo "== load before: $(uptime)"
summary=()
for output in null pipe; do
  echo "== $size_mib MiB answer to ${output/null//dev/null}: $runs runs each"
  run_hyperfine -N --warmup 3 --runs "$runs" --output="$output" --export-json "$work/$output.json" "${commands[@]}" \
    >"$work/$output.hyperfine" 2>&1
  mapfile -t m < <(read_medians "$work/$output.json")
  # The mean user time of each command: the per-byte work, apart from the system's.
  mapfile -t u < <(grep -o '"user": *[0-9.eE+-]*' "$work/$output.json" | sed 's/.*: *//')
  summary+=("$(awk -v out="${output/null//dev/null}" -v floor="${m[0]}" -v cl="${m[1]}" -v ch="${m[2]}" \
      -v bcl="${m[3]:-}" -v bch="${m[4]:-}" -v uf="${u[0]}" -v ucl="${u[1]}" -v uch="${u[2]}" -v ubcl="${u[3]:-}" \
      -v ubch="${u[4]:-}" 'BEGIN {
    printf "to %-9s floor %7.2f ms | length %7.2f ms, ratio %.2f (<= 1.1: %s) | chunked %7.2f ms, ratio %.2f (<= 1.2: %s)",
           out, floor * 1000, cl * 1000, cl / floor, (cl / floor <= 1.1 ? "PASS" : "FAIL"),
           ch * 1000, ch / floor, (ch / floor <= 1.2 ? "PASS" : "FAIL")
    printf "\n             user time: floor %5.1f ms, length %5.1f ms, chunked %5.1f ms", uf * 1000, ucl * 1000, uch * 1000
    if (bcl != "") {
      printf "\n             before: length %7.2f ms, ratio %.2f | chunked %7.2f ms, ratio %.2f", bcl * 1000, bcl / floor, bch * 1000, bch / floor
      printf "\n             before, user time: length %5.1f ms, chunked %5.1f ms", ubcl * 1000, ubch * 1000
    }
  }')")
done

echo
echo "== summary, $size_mib MiB answer (load after: $(uptime | sed 's/.*load/load/'))"
printf '%s\n' "${summary[@]}"
