#!/usr/bin/env bash
# Complete on a fresh machine: installs dependencies, builds, starts the stand-in desktop
# application with its IPC socket, and runs qv-cli through real port discovery.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target qv-cli qv-standin >/dev/null

cli=build/qv-cli
standin=build/qv-standin
log=$(mktemp)
out=$(mktemp)
items=$(mktemp)
export QV_STANDIN_EXPECT_KEY=demo-key  # the stand-in reports whether the bearer key matched

"$standin" >"$out" 2>"$log" &
standin_pid=$!
trap 'kill "$standin_pid" 2>/dev/null; wait "$standin_pid" 2>/dev/null; rm -f "$log" "$out" "$items"' EXIT
for _ in $(seq 50); do
  grep -q '^port=' "$out" && break
  kill -0 "$standin_pid" 2>/dev/null || { echo "demo: the stand-in did not start:" >&2; cat "$log" >&2; exit 1; }
  sleep 0.1
done
grep -q '^port=' "$out" || { echo "demo: the stand-in named no port" >&2; exit 1; }
echo "stand-in desktop application: $(cat "$out"), IPC socket /tmp/Quorvanta-cli"
echo "(its answer to every request is an echo of what it received)"

run() {
  printf '\n$ %s\n' "$*"
  set +e
  "$@"
  local status=$?
  set -e
  printf '[exit status %d]\n' "$status"
}

# No --port and no QV_PORT: the port comes from the IPC socket.
unset QV_PORT QV_API_KEY
run "$cli" status
QV_API_KEY=demo-key run "$cli" env start --env-id 42 --is-headless true --args=--mute-audio
run "$cli" env clear-cache --env-id 5 --cookie false
run "$cli" login --api-id my-id --api-key demo-key
run "$cli" env clear-cache --json-data '[]'
run "$cli" --port 1 status
# Many operations in one run: one JSON Lines item each in, one record each out, in order.
printf '%s\n' '["env","status","--env-id","1"]' '{"id":"b","args":["env","status","--env-id","2"]}' \
  '["env","sart"]' >"$items"
run "$cli" --batch "$items" --jobs 2

printf '\nwhat the stand-in logged:\n'
cat "$log"
