#!/usr/bin/env bash
# qv-mcp serving many clients: qv-mcp --http with 64 clients at once (the connection limit; half
# in 2025-11-25 sessions, half stateless 2026-07-28 requests), each with its calls pipelined on its
# own connection and every answer checked for its id and its own arguments; then a stdio qv-mcp
# given the same number of calls on its standard input. For each: wall time of the calls and the
# server's peak RSS, the median and the largest of N runs, all against one stand-in in one run.
# Target: the HTTP server's peak RSS at most the stdio server's + 8 MiB (its 64 connections and
# their buffers). Prints PASS/FAIL against it but exits 0 unless something failed to run.
#
#   bench/bench_mcp_http.sh [BUILD_DIR]   (default: build/ in the repository)
#   QV_BENCH_HTTP_RUNS=3 QV_BENCH_HTTP_ROUNDS=10 QV_BENCH_HTTP_CALLS=4 tune the runs, the rounds
#   of calls each client makes, and the calls a client has in flight in each round.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo_root/build}"
runs="${QV_BENCH_HTTP_RUNS:-3}"
rounds="${QV_BENCH_HTTP_ROUNDS:-10}"
calls="${QV_BENCH_HTTP_CALLS:-4}"
clients=64
rss_runs=1

# shellcheck source=bench/common.sh
source "$repo_root/bench/common.sh"
mcp="$build_dir/qv-mcp"
[[ -x "$mcp" ]] || die "no executable $mcp (build the qv-mcp target first)"
command -v python3 >/dev/null || die "python3 is not installed"
total=$((clients * calls * rounds))

# The load's client: prints the wall time of the calls in seconds; exits 1 naming the first
# answer that is missing, late in order, or not its own call's.
cat >"$work/load.py" <<'PY'
import json, socket, sys, time
port, clients, calls, rounds = (int(a) for a in sys.argv[1:5])
meta = {"io.modelcontextprotocol/protocolVersion": "2026-07-28",
        "io.modelcontextprotocol/clientCapabilities": {}}

def post(body, headers):
    data = json.dumps(body).encode()
    head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%sContent-Type: application/json\r\n" \
           "Accept: application/json, text/event-stream\r\nContent-Length: %d\r\n\r\n" % (port, headers, len(data))
    return head.encode() + data

class Conn:
    def __init__(self):
        self.s = socket.create_connection(("127.0.0.1", port), timeout=60)
        self.buf = b""
    def response(self):
        while b"\r\n\r\n" not in self.buf:
            more = self.s.recv(65536)
            if not more: sys.exit("connection closed before an answer")
            self.buf += more
        head, self.buf = self.buf.split(b"\r\n\r\n", 1)
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length": length = int(value)
        while len(self.buf) < length:
            more = self.s.recv(65536)
            if not more: sys.exit("connection closed within an answer")
            self.buf += more
        body, self.buf = self.buf[:length], self.buf[length:]
        return head, body

def session_id():
    c = Conn()
    c.s.sendall(post({"jsonrpc": "2.0", "id": 0, "method": "initialize",
                      "params": {"protocolVersion": "2025-11-25", "capabilities": {},
                                 "clientInfo": {"name": "bench", "version": "1"}}}, ""))
    head, _ = c.response()
    c.s.close()
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"mcp-session-id:"): return line.split(b":", 1)[1].strip().decode()
    sys.exit("initialize gave no session")

def call(client, k, stateless):
    env_id = "c%d-%d" % (client, k)
    tool = ("env_status", "env_info")[k % 2]
    params = {"name": tool, "arguments": {"envId": env_id}}
    if stateless: params["_meta"] = meta
    echoed = json.dumps({"envId": env_id}, separators=(",", ":"))
    return {"jsonrpc": "2.0", "id": k, "method": "tools/call", "params": params}, tool, echoed

speakers = []
for c in range(clients):
    if c % 2 == 0:
        speakers.append("Mcp-Session-Id: %s\r\nMCP-Protocol-Version: 2025-11-25\r\n" % session_id())
    else:
        speakers.append(None)
conns = [Conn() for _ in range(clients)]
start = time.monotonic()
for r in range(rounds):
    expected = []
    for c, conn in enumerate(conns):
        batch, want = b"", []
        for k in range(1, calls + 1):
            body, tool, echoed = call(c, k + r * calls, speakers[c] is None)
            headers = speakers[c] or ("MCP-Protocol-Version: 2026-07-28\r\nMcp-Method: tools/call\r\n"
                                      "Mcp-Name: %s\r\n" % tool)
            batch += post(body, headers)
            want.append((body["id"], echoed))
        conn.s.sendall(batch)
        expected.append(want)
    for c, conn in enumerate(conns):
        for k, echoed in expected[c]:
            _, body = conn.response()
            answer = json.loads(body)
            got = answer.get("result", {}).get("structuredContent", {}).get("body")
            if answer.get("id") != k or got != echoed:
                sys.exit("client %d call %d: wrong answer %s" % (c, k, body[:300]))
print("%.3f" % (time.monotonic() - start))
PY

# One HTTP run: the server under /usr/bin/time, the load, then SIGTERM. Adds "WALL_S PEAK_KIB" to
# $work/http.lines.
http_run() {
  /usr/bin/time -f %M -o "$work/http.rss" "$mcp" --http 127.0.0.1:0 --no-token --port "$port" \
    </dev/null >/dev/null 2>"$work/http.err" &
  local timer_pid=$! http_port="" server_pid="" wall
  http_port="$(await_match "$work/http.err" 's|^qv-mcp: serving MCP at http://127.0.0.1:\([0-9]*\)/mcp$|\1|p' \
    "$timer_pid")" || true
  server_pid="$(pgrep -P "$timer_pid" -x qv-mcp || true)"
  if [[ -z "$http_port" || -z "$server_pid" ]]; then
    kill "$timer_pid" 2>/dev/null || true
    die "qv-mcp --http gave no serving line: $(cat "$work/http.err")"
  fi
  if ! wall="$(python3 "$work/load.py" "$http_port" "$clients" "$calls" "$rounds")"; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$timer_pid" 2>/dev/null || true
    die "the HTTP load failed"
  fi
  kill -TERM "$server_pid"
  wait "$timer_pid" 2>/dev/null || true  # it ends by the signal, as it should
  echo "$wall $(tail -n 1 "$work/http.rss")" >>"$work/http.lines"
}

# The same calls over stdio, one after another on the input; the workers take four at a time.
python3 - "$clients" "$calls" "$rounds" >"$work/calls.jsonl" <<'PY'
import json, sys
clients, calls, rounds = (int(a) for a in sys.argv[1:4])
print(json.dumps({"jsonrpc": "2.0", "id": 0, "method": "initialize",
                  "params": {"protocolVersion": "2025-11-25", "capabilities": {},
                             "clientInfo": {"name": "bench", "version": "1"}}}))
n = 0
for r in range(rounds):
    for c in range(clients):
        for k in range(1, calls + 1):
            n += 1
            tool = ("env_status", "env_info")[k % 2]
            print(json.dumps({"jsonrpc": "2.0", "id": n, "method": "tools/call",
                              "params": {"name": tool, "arguments": {"envId": "c%d-%d" % (c, k + r * calls)}}}))
PY
stdio_run() {
  /usr/bin/time -f "%e %M" -o "$work/stdio.time" "$mcp" --port "$port" <"$work/calls.jsonl" >"$work/stdio.out" 2>/dev/null ||
    die "stdio qv-mcp failed"
  local results
  results="$(grep -c '"isError":false' "$work/stdio.out" || true)"
  ((results == total)) || die "stdio qv-mcp answered $results of $total calls"
  tail -n 1 "$work/stdio.time" >>"$work/stdio.lines"
}

# The median of the first fields and the largest of the second of the lines on stdin.
summarize() {
  sort -n | awk '{ w[NR] = $1; if ($2 > m) m = $2 } END { printf "%.3f %d\n", w[int((NR + 1) / 2)], m }'
}

echo "== load before: $(uptime)"
start_standin
echo "== $clients clients x $calls calls in flight x $rounds rounds = $total calls, $runs runs (stand-in on port $port)"
for _ in $(seq "$runs"); do
  http_run
  stdio_run
done
stop_standin
echo "== load after: $(uptime)"
echo
read -r http_wall http_kib < <(summarize <"$work/http.lines")
read -r stdio_wall stdio_kib < <(summarize <"$work/stdio.lines")
awk -v n="$total" -v hw="$http_wall" -v hk="$http_kib" -v sw="$stdio_wall" -v sk="$stdio_kib" 'BEGIN {
  printf "%-32s wall %7.3f s (%6.0f calls/s); peak RSS %6.1f MiB\n", "qv-mcp --http, 64 clients", hw, n / hw, hk / 1024
  printf "%-32s wall %7.3f s (%6.0f calls/s); peak RSS %6.1f MiB\n", "qv-mcp stdio, same calls", sw, n / sw, sk / 1024
  printf "HTTP peak RSS - stdio peak RSS: %.1f MiB (<= 8 MiB: %s)\n", (hk - sk) / 1024, hk - sk <= 8192 ? "PASS" : "FAIL"
}'
