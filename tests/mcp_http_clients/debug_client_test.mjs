// The protocol's debugging client in command-line mode against qv-mcp --http, in both eras (legacy is
// the 2025-11-25 handshake, modern the stateless 2026-07-28 transport, which starts with
// server/discover): the tool list with --strict (every schema portable to the clients it checks
// for, else exit 6) and a call that reaches the stand-in. The token goes as a header.
// Usage: node debug_client_test.mjs QV_MCP QV_STANDIN
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { check, finish, startStandin } from "../mcp/harness.mjs";
import { startHttpServer } from "./http_server.mjs";
import { packageBin, runProgram } from "./package_program.mjs";

const [qvMcp, standinPath] = process.argv.slice(2);
const KEY = "http-debug-client-test-key-61aa";
// The package and its program keep their published name.
const debugClient = packageBin("@modelcontextprotocol/inspector", "inspector");
// The client keeps a catalog and client settings under HOME: a home of its own for this run.
const home = mkdtempSync(join(tmpdir(), "qv-debug-client-"));

const standin = await startStandin(standinPath, KEY);
const server = await startHttpServer(qvMcp, ["--port", standin.port], { PATH: process.env.PATH ?? "", QV_API_KEY: KEY });

// One run of the client; its single JSON object on stdout (--format json), parsed.
async function runClient(era, args) {
  const run = await runProgram(
    debugClient,
    ["--cli", server.url, "--header", `Authorization: Bearer ${server.token}`, "--protocol-era", era, "--format", "json", ...args],
    { env: { PATH: process.env.PATH ?? "", HOME: home } },
  );
  const said = `exit ${run.code}\n${run.stdout}\n${run.stderr}`;
  return { ...run, said, json: () => JSON.parse(run.stdout) };
}

try {
  for (const era of ["legacy", "modern"]) {
    await check(`${era}: tools/list --strict finds no portability error and lists the default tools`, async () => {
      const run = await runClient(era, ["--method", "tools/list", "--strict"]);
      assert.equal(run.code, 0, run.said);
      const names = run.json().result.tools.map((t) => t.name);
      for (const name of ["status", "env_list", "env_start"]) assert.ok(names.includes(name), `${name}: ${run.said}`);
      assert.ok(!names.includes("env_delete"), "a destroying tool in the default list");
    });

    await check(`${era}: tools/call reaches the application once with the argument given`, async () => {
      const before = await standin.requests();
      const run = await runClient(era, ["--method", "tools/call", "--tool-name", "env_list", "--tool-arg", "pageSize=5"]);
      assert.equal(run.code, 0, run.said);
      const { result } = run.json();
      assert.equal(result.isError, false, run.said);
      assert.deepEqual(JSON.parse(result.structuredContent.body), { pageNo: 1, pageSize: 5 });
      assert.equal((await standin.requests()) - before, 1);
    });
  }
} finally {
  await server.stop();
  standin.child.kill();
  rmSync(home, { recursive: true, force: true });
}

finish();
