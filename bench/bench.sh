#!/usr/bin/env bash
# Compares `qv-cli status` with the equivalent curl call against the stand-in on a free port:
# wall time in one hyperfine run (ratio of medians) and peak RSS (/usr/bin/time, max of N runs).
# Prints PASS/FAIL against the targets but exits 0 unless something failed to run.
#
#   bench/bench.sh [BUILD_DIR]        (default: build/ in the repository)
#   QV_BENCH_RUNS=300 QV_BENCH_WARMUP=30 QV_BENCH_RSS_RUNS=20 tune the counts.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo_root/build}"
runs="${QV_BENCH_RUNS:-300}"
warmup="${QV_BENCH_WARMUP:-30}"
rss_runs="${QV_BENCH_RSS_RUNS:-20}"

# Targets: qv-cli's median at most this fraction of curl's, and at most this peak RSS.
max_time_ratio="0.25"
max_rss_kib=3072

die() { echo "bench: $*" >&2; exit 1; }

cli="$build_dir/qv-cli"
standin="$build_dir/qv-standin"
[[ -x "$cli" ]] || die "no executable $cli (build the qv-cli target first)"
[[ -x "$standin" ]] || die "no executable $standin (build the qv-standin target first)"
for tool in hyperfine curl /usr/bin/time; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps.sh)"
done

work="$(mktemp -d)"
standin_pid=""
hyperfine_pid=""
cleanup() {
  if [[ -n "$hyperfine_pid" ]]; then
    kill "$hyperfine_pid" 2>/dev/null || true
    wait "$hyperfine_pid" 2>/dev/null || true
  fi
  if [[ -n "$standin_pid" ]]; then
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Its per-request log goes to a file: hundreds of lines nobody needs to read.
"$standin" --no-ipc >"$work/standin.out" 2>"$work/standin.log" &
standin_pid=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n 's/^port=\([0-9][0-9]*\)$/\1/p' "$work/standin.out")"
  [[ -n "$port" ]] && break
  kill -0 "$standin_pid" 2>/dev/null || die "the stand-in exited: $(cat "$work/standin.log")"
  sleep 0.05
done
[[ -n "$port" ]] || die "the stand-in reported no port"

cli_cmd="$cli --port $port status"
curl_cmd="curl -s -X POST -H 'Content-Type: application/json' http://127.0.0.1:$port/status"

# Both must really work before their times mean anything.
"$cli" --port "$port" status >/dev/null || die "qv-cli status failed against the stand-in"
curl -sf -X POST -H 'Content-Type: application/json' "http://127.0.0.1:$port/status" >/dev/null \
  || die "curl failed against the stand-in"

echo "== wall time: $runs runs each after $warmup warm-up runs, no shell (stand-in on port $port)"
# In the background and waited for, so a signal reaches the traps (and the cleanup) at once.
hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$work/times.json" \
  -n qv-cli "$cli_cmd" -n curl "$curl_cmd" </dev/null &
hyperfine_pid=$!
wait "$hyperfine_pid" || die "hyperfine failed"
hyperfine_pid=""

# The results keep the order of the commands: qv-cli first, curl second.
mapfile -t medians < <(grep -o '"median": *[0-9.eE+-]*' "$work/times.json" | sed 's/.*: *//')
((${#medians[@]} == 2)) || die "could not read two medians from hyperfine's JSON"

# Peak resident set size in KiB, the largest of several runs.
peak_rss() {
  local max=0 kib
  for _ in $(seq "$rss_runs"); do
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || die "failed to run: $*"
    kib="$(tail -n 1 "$work/rss")"
    ((kib > max)) && max=$kib
  done
  echo "$max"
}
cli_rss="$(peak_rss "$cli" --port "$port" status)"
curl_rss="$(peak_rss curl -s -X POST -H 'Content-Type: application/json' "http://127.0.0.1:$port/status")"

echo
echo "== summary"
awk -v cli="${medians[0]}" -v curl="${medians[1]}" -v limit="$max_time_ratio" 'BEGIN {
  ratio = cli / curl
  printf "median wall time: qv-cli %.3f ms, curl %.3f ms, ratio %.3f (target <= %s): %s\n",
         cli * 1000, curl * 1000, ratio, limit, (ratio <= limit ? "PASS" : "FAIL")
}'
awk -v cli="$cli_rss" -v curl="$curl_rss" -v limit="$max_rss_kib" -v n="$rss_runs" 'BEGIN {
  printf "peak RSS (max of %d runs): qv-cli %d KiB (%.2f MiB), curl %d KiB (%.2f MiB); " \
         "qv-cli target <= %.0f MiB: %s\n",
         n, cli, cli / 1024, curl, curl / 1024, limit / 1024, (cli <= limit ? "PASS" : "FAIL")
}'
