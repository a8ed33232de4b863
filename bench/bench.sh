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

# shellcheck source=bench/common.sh
source "$repo_root/bench/common.sh"
start_standin

cli_cmd="$cli --port $port status"
curl_cmd="curl -s -X POST -H 'Content-Type: application/json' http://127.0.0.1:$port/status"

# Both must really work before their times mean anything.
"$cli" --port "$port" status >/dev/null || die "qv-cli status failed against the stand-in"
curl -sf -X POST -H 'Content-Type: application/json' "http://127.0.0.1:$port/status" >/dev/null \
  || die "curl failed against the stand-in"

echo "== wall time: $runs runs each after $warmup warm-up runs, no shell (stand-in on port $port)"
run_hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$work/times.json" \
  -n qv-cli "$cli_cmd" -n curl "$curl_cmd"

# The results keep the order of the commands: qv-cli first, curl second.
mapfile -t medians < <(read_medians "$work/times.json")
((${#medians[@]} == 2)) || die "could not read two medians from hyperfine's JSON"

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
