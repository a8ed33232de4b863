#!/usr/bin/env bash
# Large answers: `qv-cli env list` against `curl` of the same request, on the same stand-in,
# for 1 MiB and 64 MiB answers sent with a Content-Length and chunked (16 KiB chunks). For each
# case: median wall time of both in one hyperfine run (ratio of medians) and peak RSS (max of N).
# Prints PASS/FAIL against the targets but exits 0 unless something failed to run.
#
#   bench/bench_large.sh [BUILD_DIR]        (default: build/ in the repository)
#   QV_BENCH_LARGE_RUNS=20 QV_BENCH_SMALL_RUNS=100 QV_BENCH_RSS_RUNS=5 tune the counts.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo_root/build}"
large_runs="${QV_BENCH_LARGE_RUNS:-20}"
small_runs="${QV_BENCH_SMALL_RUNS:-100}"
rss_runs="${QV_BENCH_RSS_RUNS:-5}"

# shellcheck source=bench/common.sh
source "$repo_root/bench/common.sh"

# The body qv-cli sends for `env list`, so curl sends the same request.
printf '%s' '{"pageNo":1,"pageSize":10}' >"$work/request.json"
curl_args=(-s -X POST -H 'Content-Type: application/json' --data-binary "@$work/request.json")

summary=()
echo "== load before: $(uptime)"

for size_mib in 1 64; do
  size=$((size_mib * 1024 * 1024))
  for framing in content-length chunked; do
    flags=(--body-size "$size")
    [[ $framing == chunked ]] && flags+=(--chunked --chunk-size 16384)
    start_standin "${flags[@]}"
    url="http://127.0.0.1:$port/api/env/page"
    cli_cmd="$cli --port $port env list"
    curl_cmd="curl -s -X POST -H 'Content-Type: application/json' --data-binary @$work/request.json $url"

    # Both must really deliver the same answer before their times mean anything.
    "$cli" --port "$port" env list >"$work/cli.out" || die "qv-cli failed ($size_mib MiB, $framing)"
    curl "${curl_args[@]}" -f "$url" >"$work/curl.out" \
      || die "curl failed ($size_mib MiB, $framing)"
    echo >>"$work/curl.out"
    cmp -s "$work/cli.out" "$work/curl.out" || die "qv-cli and curl printed different answers"

    if ((size_mib == 1)); then runs=$small_runs; warmup=5; limit=0.5; else runs=$large_runs; warmup=2; limit=1.0; fi
    echo "== $size_mib MiB, $framing: $runs runs each (stand-in on port $port)"
    run_hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$work/times.json" \
      -n qv-cli "$cli_cmd" -n curl "$curl_cmd" >"$work/hyperfine.out" 2>&1
    # The results keep the order of the commands: qv-cli first, curl second.
    mapfile -t m < <(read_medians "$work/times.json")
    ((${#m[@]} == 2)) || die "could not read two medians from hyperfine's JSON"
    cli_rss="$(peak_rss "$cli" --port "$port" env list)"
    curl_rss="$(peak_rss curl "${curl_args[@]}" "$url")"
    stop_standin

    summary+=("$(awk -v name="$size_mib MiB $framing" -v cli="${m[0]}" -v curl="${m[1]}" -v limit="$limit" \
      -v crss="$cli_rss" -v urss="$curl_rss" -v body_kib="$((size / 1024))" 'BEGIN {
      ratio = cli / curl
      rss_limit = body_kib + 8192
      printf "%-22s wall qv-cli %8.2f ms, curl %8.2f ms, ratio %.2f (<= %s: %s); " \
             "peak RSS qv-cli %6.1f MiB, curl %5.1f MiB (qv-cli <= %.0f MiB: %s)",
             name, cli * 1000, curl * 1000, ratio, limit, (ratio <= limit ? "PASS" : "FAIL"),
             crss / 1024, urss / 1024, rss_limit / 1024, (crss <= rss_limit ? "PASS" : "FAIL")
    }')")
  done
done

echo
echo "== summary (load after: $(uptime | sed 's/.*load/load/'))"
printf '%s\n' "${summary[@]}"
