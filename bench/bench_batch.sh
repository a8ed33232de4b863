#!/usr/bin/env bash
# Many operations in one run: `qv-cli --batch` against the ways a script does the same without
# it, side by side on one stand-in, for 1,000 `env status --env-id N` items:
#   --batch (one job)      against a shell loop of 1,000 one-shot runs      (target <= 0.1 x)
#   --batch (one job)      against curl -K with the same 1,000 requests     (target <= 1.0 x)
#   --batch --jobs 4       against xargs -P 4 of one-shot runs              (target <= 0.2 x)
# and the peak memory of a 100,000-item batch of small answers             (target <= 8 MiB).
# Prints PASS/FAIL against the targets but exits 0 unless something failed to run.
#
#   bench/bench_batch.sh [BUILD_DIR]        (default: build/ in the repository)
#   QV_BENCH_RUNS=20 (fast commands) QV_BENCH_LOOP_RUNS=5 (the loops) tune the counts.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo_root/build}"
runs="${QV_BENCH_RUNS:-20}"
loop_runs="${QV_BENCH_LOOP_RUNS:-5}"
items=1000
memory_items=100000
rss_runs=1  # common.sh expects it; the memory figure here comes from one run

# shellcheck source=bench/common.sh
source "$repo_root/bench/common.sh"
command -v xargs >/dev/null || die "xargs is not installed"
start_standin

# The same 1,000 requests four ways (curl's config: one request per block, "next" between).
for i in $(seq "$items"); do printf '["env","status","--env-id","%d"]\n' "$i"; done >"$work/items.jsonl"
for i in $(seq "$items"); do
  ((i > 1)) && echo next
  printf 'url = "http://127.0.0.1:%s/api/env/status"\nrequest = "POST"\n' "$port"
  printf 'header = "User-Agent:"\nheader = "Accept:"\nheader = "Content-Type: application/json"\ndata = "{\\"envId\\":\\"%d\\"}"\noutput = "/dev/null"\n' "$i"
done >"$work/curl.conf"
cat >"$work/loop.sh" <<SCRIPT
for i in \$(seq $items); do "$cli" --port $port env status --env-id "\$i"; done >/dev/null
SCRIPT
cat >"$work/xargs.sh" <<SCRIPT
seq $items | xargs -P 4 -I{} "$cli" --port $port env status --env-id {} >/dev/null
SCRIPT

# Each must really work before its time means anything: 1,000 records, every one exit 0, and
# curl's requests the same as qv-cli's.
"$cli" --port "$port" --batch "$work/items.jsonl" >"$work/records" || die "the batch failed"
[[ "$(grep -c '"exit":0,"status":200,' "$work/records")" == "$items" ]] || die "the batch did not answer every item"
"$cli" --port "$port" env status --env-id 7 >"$work/one.out" || die "qv-cli failed against the stand-in"
# curl without its User-Agent and Accept headers sends exactly qv-cli's request.
curl -sf -X POST -H 'User-Agent:' -H 'Accept:' -H 'Content-Type: application/json' --data '{"envId":"7"}' \
  "http://127.0.0.1:$port/api/env/status" >"$work/curl.out" || die "curl failed against the stand-in"
echo >>"$work/curl.out"
cmp -s "$work/one.out" "$work/curl.out" || die "qv-cli and curl sent different requests"

echo "== load before: $(uptime)"
echo "== $items items, $runs runs each (stand-in on port $port)"
run_hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/fast.json" \
  -n batch "$cli --port $port --batch $work/items.jsonl" \
  -n "batch --jobs 4" "$cli --port $port --batch $work/items.jsonl --jobs 4" \
  -n "curl -K" "curl -s -K $work/curl.conf"
echo "== $items one-shot runs, $loop_runs runs each"
run_hyperfine -N --warmup 1 --runs "$loop_runs" --export-json "$work/loops.json" \
  -n "shell loop" "bash $work/loop.sh" \
  -n "xargs -P 4" "bash $work/xargs.sh"

# The results keep the order of the commands.
mapfile -t fast < <(read_medians "$work/fast.json")
mapfile -t loops < <(read_medians "$work/loops.json")
((${#fast[@]} == 3 && ${#loops[@]} == 2)) || die "could not read the medians from hyperfine's JSON"

for i in $(seq "$memory_items"); do printf '["env","status","--env-id","%d"]\n' "$i"; done >"$work/many.jsonl"
# One run: its peak memory, and every one of its records must say exit 0.
/usr/bin/time -f %M -o "$work/rss" "$cli" --port "$port" --batch "$work/many.jsonl" >"$work/many.records" || true
answered="$(grep -c '"exit":0,' "$work/many.records" || true)"
[[ "$answered" == "$memory_items" ]] ||
  die "$answered of $memory_items items answered; the first other record: $(grep -v -m 1 '"exit":0,' "$work/many.records" | cut -c 1-300)"
batch_rss="$(tail -n 1 "$work/rss")"

echo
echo "== summary (load after: $(uptime | sed 's/.*load/load/'))"
awk -v b="${fast[0]}" -v b4="${fast[1]}" -v c="${fast[2]}" -v loop="${loops[0]}" -v xa="${loops[1]}" \
    -v rss="$batch_rss" -v n="$memory_items" 'BEGIN {
  printf "--batch            %9.1f ms; shell loop %9.1f ms: ratio %.3f (<= 0.1: %s)\n", b * 1000, loop * 1000, b / loop, (b / loop <= 0.1 ? "PASS" : "FAIL")
  printf "--batch            %9.1f ms; curl -K    %9.1f ms: ratio %.3f (<= 1.0: %s)\n", b * 1000, c * 1000, b / c, (b / c <= 1.0 ? "PASS" : "FAIL")
  printf "--batch --jobs 4   %9.1f ms; xargs -P 4 %9.1f ms: ratio %.3f (<= 0.2: %s)\n", b4 * 1000, xa * 1000, b4 / xa, (b4 / xa <= 0.2 ? "PASS" : "FAIL")
  printf "peak RSS of a %d-item batch: %d KiB (%.2f MiB; <= 8 MiB: %s)\n", n, rss, rss / 1024, (rss <= 8192 ? "PASS" : "FAIL")
}'
