#!/usr/bin/env bash
# qv-mcp and one large answer: a tool call whose answer is a 30 MiB JSON object (a list of small
# records), answered within the default result limit (cut, with a note) and with a limit large
# enough to keep the whole answer. For each: median wall time of the whole server run (start,
# one call, end of input) and its peak RSS (max of N), against 2 x the answer + 16 MiB. With a
# second build directory (the build from before), its qv-mcp runs beside in the same runs, and the
# targets are also: no slower than it, and no more memory than it (within 1 MiB).
# Prints PASS/FAIL against the targets but exits 0 unless something failed to run.
#
#   bench/bench_mcp_result.sh [BUILD_DIR [BEFORE_BUILD_DIR]]   (default: build/ in the repository)
#   QV_BENCH_MCP_RUNS=10 QV_BENCH_RSS_RUNS=3 QV_BENCH_MCP_MIB=30 tune the counts and the size.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo_root/build}"
before_dir="${2:-}"
runs="${QV_BENCH_MCP_RUNS:-10}"
rss_runs="${QV_BENCH_RSS_RUNS:-3}"
size_mib="${QV_BENCH_MCP_MIB:-30}"

# shellcheck source=bench/common.sh
source "$repo_root/bench/common.sh"
mcp="$build_dir/qv-mcp"
[[ -x "$mcp" ]] || die "no executable $mcp (build the qv-mcp target first)"
before_mcp=""
if [[ -n "$before_dir" ]]; then
  before_mcp="$before_dir/qv-mcp"
  [[ -x "$before_mcp" ]] || die "no executable $before_mcp"
fi

size=$((size_mib * 1024 * 1024))
printf '%s\n' '{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"env_list","arguments":{"pageSize":10}}}' \
  >"$work/call.jsonl"

echo "== load before: $(uptime)"
start_standin --json-body-size "$size"
summary=()
for limit in default 1000000000; do
  args=(--port "$port")
  [[ $limit != default ]] && args+=(--max-result-chars "$limit")
  # The run must answer the call with a result before its figures mean anything.
  "$mcp" "${args[@]}" <"$work/call.jsonl" >"$work/result.jsonl" || die "qv-mcp failed (limit $limit)"
  grep -q '"result":' "$work/result.jsonl" || die "qv-mcp gave no result (limit $limit): $(head -c 300 "$work/result.jsonl")"
  line_bytes="$(wc -c <"$work/result.jsonl")"
  commands=(-n qv-mcp "$mcp ${args[*]} <$work/call.jsonl")
  if [[ -n "$before_mcp" ]]; then
    "$before_mcp" "${args[@]}" <"$work/call.jsonl" >"$work/before.jsonl" || die "the qv-mcp from before failed"
    cmp -s "$work/result.jsonl" "$work/before.jsonl" || die "qv-mcp and the one from before gave different results"
    commands+=(-n "qv-mcp (before)" "$before_mcp ${args[*]} <$work/call.jsonl")
  fi

  echo "== $size_mib MiB answer, limit $limit: $runs runs (stand-in on port $port)"
  # Through the shell, for the input's redirection (hyperfine subtracts the shell's own time).
  run_hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" "${commands[@]}" >"$work/hyperfine.out" 2>&1
  mapfile -t m < <(read_medians "$work/times.json")
  peak() {
    local max=0 kib
    for _ in $(seq "$rss_runs"); do
      /usr/bin/time -f %M -o "$work/rss" "$1" "${args[@]}" <"$work/call.jsonl" >/dev/null 2>&1 || die "qv-mcp failed"
      kib="$(tail -n 1 "$work/rss")"
      ((kib > max)) && max=$kib
    done
    echo "$max"
  }
  max="$(peak "$mcp")"
  before_max=""
  [[ -n "$before_mcp" ]] && before_max="$(peak "$before_mcp")"
  summary+=("$(awk -v name="limit $limit" -v t="${m[0]}" -v bt="${m[1]:-}" -v rss="$max" -v brss="$before_max" \
    -v body_kib="$((size / 1024))" -v line="$line_bytes" 'BEGIN {
    rss_limit = 2 * body_kib + 16384
    printf "%-22s wall %8.1f ms; result line %10d bytes; peak RSS %7.1f MiB", name, t * 1000, line, rss / 1024
    # With a limit above the answer the result is the whole answer (a line as large as it): the
    # target is for answers cut to the limit.
    if (name == "limit default") printf " (<= %.0f MiB: %s)", rss_limit / 1024, rss <= rss_limit ? "PASS" : "FAIL"
    if (bt != "") {
      printf "\n%-22s before: wall %8.1f ms, ratio %.2f (<= 1.0: %s); peak RSS %7.1f MiB (after <= before + 1 MiB: %s)",
             "", bt * 1000, t / bt, (t / bt <= 1.0 ? "PASS" : "FAIL"), brss / 1024, (rss <= brss + 1024 ? "PASS" : "FAIL")
    }
  }')")
done
stop_standin

echo "== load after: $(uptime)"
echo
echo "== qv-mcp, one $size_mib MiB answer"
printf '%s\n' "${summary[@]}"
