#!/usr/bin/env bash
# One completion answer (`qv-cli __complete ...`, what a Tab press runs): the median wall time
# of a few typical positions, no shell in between, beside `qv-cli --version` (starting the
# program and printing a line: the floor), and the instructions each runs (valgrind, when
# installed; independent of the machine's load). Also checks that an answer opens no socket and
# no file (strace, when installed).
# Prints PASS/FAIL against the target but exits 0 unless something failed to run.
#
#   bench/bench_completion.sh [BUILD_DIR]   (default: build/ in the repository)
#   QV_BENCH_RUNS=500 QV_BENCH_WARMUP=50 tune the counts.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo_root/build}"
runs="${QV_BENCH_RUNS:-500}"
warmup="${QV_BENCH_WARMUP:-50}"
max_median_ms=5  # "instant" for a Tab press

die() { echo "bench: $*" >&2; exit 1; }
cli="$build_dir/qv-cli"
[[ -x "$cli" ]] || die "no executable $cli (build the qv-cli target first)"
command -v hyperfine >/dev/null || die "hyperfine is not installed (scripts/install-deps.sh)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# hyperfine -N splits at blanks, so every position is written without an empty word.
positions=(
  "1 env st"                                               # a subcommand
  "2 env start"                                            # every flag of a command, help texts
  "3 --port 1 env start --is-headless=t"                   # a value after '='
  "8 --api-key= env set-proxy --env-ids 1 --proxy-ip 1.2.3.4 --proxy"  # deep, with used flags
  "3 cloudphone set-keybox --file-path"                    # file names: left to the shell
)
args=(-n "floor: --version" "$cli --version")
for p in "${positions[@]}"; do
  "$cli" __complete $p >/dev/null || die "qv-cli __complete $p failed"
  args+=(-n "$p" "$cli __complete $p")
done

echo "== wall time: $runs runs each after $warmup warm-up runs, no shell"
hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$work/times.json" "${args[@]}" </dev/null

if command -v strace >/dev/null; then
  # Only what loading a static program does; no socket, no connect, no file opened.
  strace -f -qq -e trace=socket,connect,open,openat -o "$work/trace" "$cli" __complete 2 env start >/dev/null
  if [[ -s "$work/trace" ]]; then
    echo "FAIL: the answer made these calls:"; cat "$work/trace"
  else
    echo "no socket, connect or open call: PASS"
  fi
fi

if command -v valgrind >/dev/null; then
  # Instructions run, which the machine's load does not move: the answer's own work is what it
  # adds to the floor.
  echo "== instructions (callgrind), the floor first"
  count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : *//p'
  }
  echo "--version: $(count "$cli" --version)"
  for p in "${positions[@]}"; do echo "$p: $(count "$cli" __complete $p)"; done
fi

echo
echo "== summary (load: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || uptime))"
# The results keep the order of the commands: the floor first.
grep -o '"median": *[0-9.eE+-]*' "$work/times.json" | sed 's/.*: *//' |
  awk -v limit="$max_median_ms" 'NR == 1 { floor = $1 * 1000; next }
    { ms = $1 * 1000; if (ms > max) max = ms; sum += ms; n++ }
    END { printf "median of one answer: mean over %d positions %.3f ms, largest %.3f ms; --version %.3f ms; " \
                 "target <= %d ms: %s\n", n, sum / n, max, floor, limit, (max <= limit ? "PASS" : "FAIL") }'
