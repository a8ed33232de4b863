#!/usr/bin/env bash
# Batches under stress, side by side in one run:
#   large answers: 20 `env list` items answered with 4 MiB each, `--batch` against a shell loop of
#     20 one-shot runs, both writing into a pipe that hyperfine reads (medians; target: the batch
#     no slower, ratio <= 1.0), and the peak memory of 16 MiB answers: one one-shot run, then
#     batches of 8 items with 1 and 4 jobs (target: at most jobs x (one answer + 8 MiB));
#   a hung application: an IPC socket that takes the question and never answers, 3 `status`
#     items with `--jobs 3` (target: one socket limit, about 2 s, not one per item).
# With a second build directory (the build from before), its qv-cli runs beside in every figure.
# Prints PASS/FAIL against the targets but exits 0 unless something failed to run.
#
#   bench/bench_batch_stress.sh [BUILD_DIR [BEFORE_BUILD_DIR]]   (default: build/ in the repository)
#   QV_BENCH_RUNS=10 QV_BENCH_RSS_RUNS=3 tune the counts.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo_root/build}"
before_dir="${2:-}"
runs="${QV_BENCH_RUNS:-10}"
rss_runs="${QV_BENCH_RSS_RUNS:-3}"

# shellcheck source=bench/common.sh
source "$repo_root/bench/common.sh"
before_cli="$(before_cli_of "$before_dir")"

mib=$((1024 * 1024))
echo "== load before: $(uptime)"

# --- Large answers: time -------------------------------------------------------------------------
start_standin --body-size $((4 * mib))
for _ in $(seq 20); do echo '["env","list"]'; done >"$work/items.jsonl"
cat >"$work/loop.sh" <<SCRIPT
for i in \$(seq 20); do "$cli" --port $port env list; done
SCRIPT
# Each must deliver before its time means anything: 20 records, every one exit 0 and valid JSON.
"$cli" --port "$port" --batch "$work/items.jsonl" >"$work/records" || die "the batch failed"
[[ "$(grep -c '^{"line":[0-9]*,"exit":0,"status":200,"answer":"' "$work/records")" == 20 ]] ||
  die "the batch did not answer every item"
commands=(-n batch "$cli --port $port --batch $work/items.jsonl" -n "shell loop" "bash $work/loop.sh")
[[ -n "$before_cli" ]] && commands+=(-n "batch (before)" "$before_cli --port $port --batch $work/items.jsonl")
echo "== 20 answers of 4 MiB, $runs runs each (stand-in on port $port)"
run_hyperfine -N --warmup 1 --runs "$runs" --output=pipe --export-json "$work/large.json" "${commands[@]}"
mapfile -t large < <(read_medians "$work/large.json")
stop_standin

# --- Large answers: memory -----------------------------------------------------------------------
start_standin --body-size $((16 * mib))
for _ in $(seq 8); do echo '["env","list"]'; done >"$work/eight.jsonl"
one_rss="$(peak_rss "$cli" --port "$port" env list)"
rss1="$(peak_rss "$cli" --port "$port" --batch "$work/eight.jsonl")"
rss4="$(peak_rss "$cli" --port "$port" --batch "$work/eight.jsonl" --jobs 4)"
before_rss1="" before_rss4=""
if [[ -n "$before_cli" ]]; then
  before_rss1="$(peak_rss "$before_cli" --port "$port" --batch "$work/eight.jsonl")"
  before_rss4="$(peak_rss "$before_cli" --port "$port" --batch "$work/eight.jsonl" --jobs 4)"
fi
stop_standin

# --- A hung application ---------------------------------------------------------------------------
"$standin" --ipc "$work/ipc.sock" --ipc-silent >"$work/standin.out" 2>"$work/standin.log" &
standin_pid=$!
for _ in $(seq 200); do
  grep -q '^port=' "$work/standin.out" && [[ -S "$work/ipc.sock" ]] && break
  sleep 0.05
done
[[ -S "$work/ipc.sock" ]] || die "the silent stand-in made no socket"
printf '["status"]\n["status"]\n["status"]\n' >"$work/three.jsonl"
hung_ms() {
  local start end
  start=$(date +%s%N)
  QV_IPC_SOCKET="$work/ipc.sock" "$1" --batch "$work/three.jsonl" --jobs 3 >"$work/hung.out" || true
  end=$(date +%s%N)
  [[ "$(grep -c 'Could not detect' "$work/hung.out")" == 3 ]] || die "the hung batch did not report three items"
  echo $(((end - start) / 1000000))
}
hung="$(hung_ms "$cli")"
before_hung=""
[[ -n "$before_cli" ]] && before_hung="$(hung_ms "$before_cli")"
stop_standin

echo
echo "== summary (load after: $(uptime | sed 's/.*load/load/'))"
awk -v b="${large[0]}" -v loop="${large[1]}" -v before="${large[2]:-}" -v one="$one_rss" -v r1="$rss1" -v r4="$rss4" \
    -v br1="$before_rss1" -v br4="$before_rss4" -v hung="$hung" -v bhung="$before_hung" 'BEGIN {
  answer = 16 * 1024; slack = 8 * 1024
  printf "20 x 4 MiB: --batch %8.1f ms; shell loop %8.1f ms: ratio %.2f (<= 1.0: %s)\n", b * 1000, loop * 1000, b / loop, (b / loop <= 1.0 ? "PASS" : "FAIL")
  if (before != "") printf "            before:  %8.1f ms; ratio to the loop %.2f\n", before * 1000, before / loop
  printf "16 MiB answers, peak RSS: one-shot %.1f MiB; --batch %.1f MiB (<= %d MiB: %s); --jobs 4 %.1f MiB (<= %d MiB: %s)\n",
         one / 1024, r1 / 1024, (answer + slack) / 1024, (r1 <= answer + slack ? "PASS" : "FAIL"),
         r4 / 1024, 4 * (answer + slack) / 1024, (r4 <= 4 * (answer + slack) ? "PASS" : "FAIL")
  if (br1 != "") printf "            before:  --batch %.1f MiB; --jobs 4 %.1f MiB\n", br1 / 1024, br4 / 1024
  printf "hung socket, 3 items, --jobs 3: %d ms (<= 3000: %s)\n", hung, (hung <= 3000 ? "PASS" : "FAIL")
  if (bhung != "") printf "            before:  %d ms\n", bhung
}'
