#!/usr/bin/env bash
# Large request bodies shown by --dry-run: `qv-cli --dry-run env list --json-file FILE` for the
# body shapes of bench_request_body.sh (one 4 MiB string, one 20 MB string, 1,000 strings of
# 20 kB, 1,000,000 short strings, the 20 MB string through a pipe) and one with secret members
# among 1,000,000 short ones (each value hidden in what is shown). For each: peak RSS (max of N
# runs) as a multiple of the file's size (target <= 2 x) and the median wall time. With a second
# build directory, that build's qv-cli is measured beside it (a before/after). Nothing is sent,
# so no stand-in runs. Prints PASS/FAIL against the target but exits 0 unless something failed
# to run.
#
#   bench/bench_dry_run_body.sh [BUILD_DIR] [BEFORE_BUILD_DIR]   (default: build/ in the repository)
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
write_body_shapes secrets

small_rss="$(peak_rss "$cli" --dry-run env list)"
summary=()
echo "== load before: $(uptime)"

for shape in string-4MiB string-20MB strings-1000x20kB values-1000000 secrets-1000000 string-20MB-pipe; do
  file="$work/${shape%-pipe}.json"
  size_kib=$(($(wc -c <"$file") / 1024))
  # The run of one build's qv-cli: as words for the measurements, as one line for hyperfine.
  if [[ $shape == *-pipe ]]; then
    run_of() { echo "sh -c \"cat '$file' | exec '$1' --dry-run env list --json-file -\""; }
    measure() { peak_rss sh -c "cat '$file' | exec '$1' --dry-run env list --json-file -"; }
    sh -c "cat '$file' | exec '$cli' --dry-run env list --json-file -" >"$work/cli.out" || die "qv-cli failed ($shape)"
  else
    run_of() { printf '%q ' "$1" --dry-run env list --json-file "$file"; }
    measure() { peak_rss "$1" --dry-run env list --json-file "$file"; }
    "$cli" --dry-run env list --json-file "$file" >"$work/cli.out" || die "qv-cli failed ($shape)"
  fi
  head -c 16 "$work/cli.out" | grep -Eq '^(GET|POST) /api/' || die "qv-cli printed something else than a request ($shape)"
  if [[ $shape == secrets-* ]] && grep -q '"p1"' "$work/cli.out"; then die "a secret was shown ($shape)"; fi

  echo "== $shape: $runs runs each"
  commands=(-n qv-cli "$(run_of "$cli")")
  [[ -n "$before" ]] && commands+=(-n before "$(run_of "$before")")
  run_hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/times.json" "${commands[@]}" \
    >"$work/hyperfine.out" 2>&1
  mapfile -t m < <(read_medians "$work/times.json")
  ((${#m[@]} >= 1)) || die "could not read the medians from hyperfine's JSON"
  cli_rss="$(measure "$cli")"
  before_rss=0
  before_time=0
  if [[ -n "$before" ]]; then
    before_rss="$(measure "$before")"
    before_time="${m[1]}"
  fi

  summary+=("$(awk -v name="$shape" -v size="$size_kib" -v cli="${m[0]}" -v crss="$cli_rss" -v brss="$before_rss" \
    -v btime="$before_time" -v small="$small_rss" 'BEGIN {
    printf "%-19s %6.1f MiB body: qv-cli peak %6.1f MiB = %.2f x (%.2f x above a small run; <= 2 x: %s), %7.1f ms",
           name, size / 1024, crss / 1024, crss / size, (crss - small) / size, (crss <= 2 * size ? "PASS" : "FAIL"),
           cli * 1000
    if (brss > 0) printf "; before %6.1f MiB = %.2f x, %7.1f ms", brss / 1024, brss / size, btime * 1000
  }')")
done

echo
echo "== summary (peak RSS of a small run: $((small_rss)) KiB; load after: $(uptime | sed 's/.*load/load/'))"
printf '%s\n' "${summary[@]}"
