# Shared by the benchmark scripts (sourced): the executables, a scratch directory, the stand-in
# in the background, hyperfine's medians, peak memory. Expects $build_dir and $rss_runs; sets $cli, $standin, $work.

die() { echo "bench: $*" >&2; exit 1; }

cli="$build_dir/qv-cli"
standin="$build_dir/qv-standin"
[[ -x "$cli" ]] || die "no executable $cli (build the qv-cli target first)"
[[ -x "$standin" ]] || die "no executable $standin (build the qv-standin target first)"
for tool in hyperfine curl /usr/bin/time cmp; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps.sh)"
done

work="$(mktemp -d)"
standin_pid=""
hyperfine_pid=""
stop_standin() {
  if [[ -n "$standin_pid" ]]; then
    kill "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
    standin_pid=""
  fi
}
cleanup() {
  if [[ -n "$hyperfine_pid" ]]; then
    kill "$hyperfine_pid" 2>/dev/null || true
    wait "$hyperfine_pid" 2>/dev/null || true
  fi
  stop_standin
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The qv-cli of a second build directory to measure beside this one, when one is given ($1 may be
# empty): prints its path, or nothing.
before_cli_of() {
  [[ -z "$1" ]] && return 0
  [[ -x "$1/qv-cli" ]] || die "no executable $1/qv-cli"
  echo "$1/qv-cli"
}

# Writes the large request bodies of the body benchmarks to $work/<shape>.json: one 4 MiB string,
# one 20 MB string, 1,000 strings of 20 kB, 1,000,000 short strings, and with "secrets" also
# 1,000,000 short objects each holding a password.
write_body_shapes() {
  command -v python3 >/dev/null || die "python3 is not installed"
  python3 - "$work" "${1:-}" <<'PY'
import json, sys
work, extra = sys.argv[1], sys.argv[2]
shapes = {
    "string-4MiB": {"data": "x" * (4 << 20)},
    "string-20MB": {"data": "x" * 20_000_000},
    "strings-1000x20kB": {"items": ["z" * 20_000] * 1000},
    "values-1000000": {"envIds": [str(10_000_000 + i) for i in range(1_000_000)]},
}
if extra == "secrets":
    shapes["secrets-1000000"] = {"proxies": [{"password": "p%d" % i, "host": "h"} for i in range(1_000_000)]}
for name, value in shapes.items():
    with open(f"{work}/{name}.json", "w") as f:
        json.dump(value, f, separators=(",", ":"))
PY
}

# Starts the stand-in without IPC, with the given answer flags, and sets $port. Its per-request
# log goes to a file: hundreds of lines nobody needs to read.
start_standin() {
  "$standin" --no-ipc "$@" >"$work/standin.out" 2>"$work/standin.log" &
  standin_pid=$!
  port="$(await_match "$work/standin.out" 's/^port=\([0-9][0-9]*\)$/\1/p' "$standin_pid")" ||
    die "the stand-in reported no port: $(cat "$work/standin.log")"
}

# Prints what the sed expression takes from FILE once a line of it matches, waiting 10 s at
# most; fails when the process PID ends first or time runs out.
await_match() {
  local file=$1 expression=$2 pid=$3 found
  for _ in $(seq 200); do
    found="$(sed -n "$expression" "$file")"
    [[ -n "$found" ]] && { echo "$found"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Runs hyperfine with the given arguments in the background and waits for it, so a signal
# reaches the traps (and the cleanup) at once.
run_hyperfine() {
  hyperfine "$@" </dev/null &
  hyperfine_pid=$!
  wait "$hyperfine_pid" || die "hyperfine failed"
  hyperfine_pid=""
}

# The median wall times (seconds) in hyperfine's JSON export FILE, one a line, in the order of
# its commands.
read_medians() {
  grep -o '"median": *[0-9.eE+-]*' "$1" | sed 's/.*: *//'
}

# Peak resident set size in KiB, the largest of $rss_runs runs.
peak_rss() {
  local max=0 kib
  for _ in $(seq "$rss_runs"); do
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || die "failed to run: $*"
    kib="$(tail -n 1 "$work/rss")"
    ((kib > max)) && max=$kib
  done
  echo "$max"
}
