#!/usr/bin/env bash
# Large request bodies: `qv-cli env list --json-file FILE` against `curl --data-binary @FILE` of
# the same file (without curl's 1 s wait for "100 Continue"), on a stand-in that answers `{}`, for bodies shaped four ways:
#   one 4 MiB string, one 20 MB string, 1,000 strings of 20 kB, 1,000,000 short strings,
# and the 20 MB string again through a pipe (`--json-file -`). For each: peak RSS (max of N runs)
# as a multiple of the file's size (target <= 2 x), and median wall time of both in one hyperfine
# run. With a second build directory, that build's qv-cli is measured beside it (a before/after).
# Prints PASS/FAIL against the target but exits 0 unless something failed to run.
#
#   bench/bench_request_body.sh [BUILD_DIR] [BEFORE_BUILD_DIR]   (default: build/ in the repository)
#   QV_BENCH_BODY_RUNS=5 QV_BENCH_RSS_RUNS=3 tune the counts.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo_root/build}"
before_dir="${2:-}"
runs="${QV_BENCH_BODY_RUNS:-5}"
rss_runs="${QV_BENCH_RSS_RUNS:-3}"

# shellcheck source=bench/common.sh
source "$repo_root/bench/common.sh"
before="$(before_cli_of "$before_dir")"
write_body_shapes

start_standin --body-hex 7b7d
url="http://127.0.0.1:$port/api/env/page"
small_rss="$(peak_rss "$cli" --port "$port" env list)"
summary=()
echo "== load before: $(uptime)"

for shape in string-4MiB string-20MB strings-1000x20kB values-1000000 string-20MB-pipe; do
  file="$work/${shape%-pipe}.json"
  size_kib=$(($(wc -c <"$file") / 1024))
  if [[ $shape == *-pipe ]]; then
    measure() { peak_rss sh -c "cat '$file' | exec '$1' --port $port env list --json-file -"; }
    cli_run=(sh -c "cat '$file' | exec '$cli' --port $port env list --json-file -")
  else
    measure() { peak_rss "$1" --port "$port" env list --json-file "$file"; }
    cli_run=("$cli" --port "$port" env list --json-file "$file")
  fi
  curl_run=(curl -s -X POST -H 'Content-Type: application/json' -H 'Expect:' --data-binary "@$file" "$url")
  "${cli_run[@]}" >"$work/cli.out" || die "qv-cli failed ($shape)"
  [[ "$(cat "$work/cli.out")" == "{}" ]] || die "qv-cli printed something else than the answer ($shape)"

  echo "== $shape: $runs runs each"
  run_hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/times.json" \
    -n qv-cli "$(printf '%q ' "${cli_run[@]}")" -n curl "$(printf '%q ' "${curl_run[@]}")" \
    >"$work/hyperfine.out" 2>&1
  mapfile -t m < <(read_medians "$work/times.json")
  ((${#m[@]} == 2)) || die "could not read two medians from hyperfine's JSON"
  cli_rss="$(measure "$cli")"
  curl_rss="$(peak_rss "${curl_run[@]}")"
  before_rss=0
  [[ -n "$before" ]] && before_rss="$(measure "$before")"

  summary+=("$(awk -v name="$shape" -v size="$size_kib" -v cli="${m[0]}" -v curl="${m[1]}" -v crss="$cli_rss" \
    -v urss="$curl_rss" -v brss="$before_rss" -v small="$small_rss" 'BEGIN {
    printf "%-19s %6.1f MiB body: qv-cli peak %6.1f MiB = %.2f x (%.2f x above a small run; <= 2 x: %s)",
           name, size / 1024, crss / 1024, crss / size, (crss - small) / size, (crss <= 2 * size ? "PASS" : "FAIL")
    if (brss > 0) printf ", before %6.1f MiB = %.2f x", brss / 1024, brss / size
    printf "; curl %6.1f MiB; wall qv-cli %7.1f ms, curl %7.1f ms", urss / 1024, cli * 1000, curl * 1000
  }')")
done

echo
echo "== summary (peak RSS of a small run: $((small_rss)) KiB; load after: $(uptime | sed 's/.*load/load/'))"
printf '%s\n' "${summary[@]}"
