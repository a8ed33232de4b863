// qv-mcp --confirm-destructive driven by real clients against the stand-in: the protocol's
// reference client and an independent client library in the handshake revision (the server asks
// with elicitation/create), raw JSON-RPC over the child's stdio in the stateless revision (the
// server answers input_required and runs the sealed retry). Only a yes reaches the application.
// Usage: node confirm_clients_test.mjs QV_MCP QV_STANDIN [--show]   (--show prints the exchanges)
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { ElicitRequestSchema } from "@modelcontextprotocol/sdk/types.js";
import { createMCPClient, ElicitationRequestSchema } from "@ai-sdk/mcp";
import { Experimental_StdioMCPTransport } from "@ai-sdk/mcp/mcp-stdio";
import { check, finish, startStandin, within } from "./harness.mjs";

const [qvMcp, standinPath, showFlag] = process.argv.slice(2);
const show = showFlag === "--show";
const KEY = "confirm-test-key-51d0";
const YES = { action: "accept", content: { confirm: true } };

const serverEnv = { PATH: process.env.PATH ?? "", QV_API_KEY: KEY };
const standin = await startStandin(standinPath, KEY);
const serverArgs = (extra = []) => ["--confirm-destructive", "--groups", "all", "--port", standin.port, ...extra];

// The reference client, with or without the capability; `answer` decides each question.
async function sdkClient(capabilities, answer) {
  const transport = new StdioClientTransport({ command: qvMcp, args: serverArgs(), env: serverEnv, stderr: "pipe" });
  const client = new Client({ name: "qv-confirm-test", version: "1.0.0" }, { capabilities });
  if (capabilities.elicitation) client.setRequestHandler(ElicitRequestSchema, (request, extra) => answer(request, extra));
  await client.connect(transport);
  return client;
}

try {
  for (const [label, answer, runs, says] of [
    ["yes", YES, true, null],
    ["decline", { action: "decline" }, false, /declined/],
    ["cancel", { action: "cancel" }, false, /closed the question/],
    ["accept with the box unticked", { action: "accept", content: { confirm: false } }, false, /declined/],
  ]) {
    await check(`reference client, 2025-11-25: ${label}`, async () => {
      const before = await standin.requests();
      const asked = [];
      const client = await sdkClient({ elicitation: { form: {} } }, async (request) => {
        asked.push(request.params);
        return answer;
      });
      try {
        const result = await client.callTool({ name: "env_delete", arguments: { envIds: ["E1"] } });
        assert.equal(asked.length, 1);
        assert.equal(asked[0].mode, "form");
        assert.match(asked[0].message, /env_delete/);
        assert.match(asked[0].message, /"E1"/);
        assert.equal(result.isError, !runs, JSON.stringify(result));
        if (runs) assert.equal(result.structuredContent.body, '{"envIds":["E1"]}');
        else assert.match(result.content[0].text, says);
        assert.equal((await standin.requests()) - before, runs ? 1 : 0);
      } finally {
        await client.close();
      }
    });
  }

  await check("reference client without the elicitation capability: not asked, nothing sent", async () => {
    const before = await standin.requests();
    const client = await sdkClient({}, null);
    try {
      const result = await client.callTool({ name: "cloudphone_delete", arguments: { ids: ["1"] } });
      assert.equal(result.isError, true);
      assert.match(result.content[0].text, /cannot ask/);
      assert.match(result.content[0].text, /the allow-destructive option/);
      assert.doesNotMatch(result.content[0].text, /--/);
      assert.equal((await standin.requests()) - before, 0);
    } finally {
      await client.close();
    }
  });

  await check("reference client: ping and other calls answered while a question waits; cancelling withdraws it", async () => {
    const before = await standin.requests();
    let asked;
    let withdrawn;
    const question = new Promise((resolve) => (asked = resolve));
    const withdrawal = new Promise((resolve) => (withdrawn = resolve));
    const client = await sdkClient({ elicitation: {} }, (request, extra) =>
      new Promise((resolve) => {
        asked();
        extra.signal.addEventListener("abort", () => {
          withdrawn();
          resolve({ action: "cancel" });
        });
      }),
    );
    try {
      const abort = new AbortController();
      const waiting = client.callTool({ name: "tag_delete", arguments: { ids: ["1"] } }, undefined, { signal: abort.signal });
      await within(question, 10000, "no question came");
      await client.ping();
      const other = await client.callTool({ name: "env_status", arguments: { envId: "7" } });
      assert.equal(other.isError, false);
      abort.abort("changed my mind");
      await assert.rejects(waiting);
      await within(withdrawal, 10000, "the question was not withdrawn");
      assert.equal((await standin.requests()) - before, 1); // env_status only
    } finally {
      await client.close();
    }
  });

  for (const [label, answer, runs] of [
    ["yes", YES, true],
    ["decline", { action: "decline" }, false],
    ["cancel", { action: "cancel" }, false],
  ]) {
    await check(`independent client library, 2025-11-25: ${label}`, async () => {
      const before = await standin.requests();
      const client = await createMCPClient({
        transport: new Experimental_StdioMCPTransport({ command: qvMcp, args: serverArgs(), env: serverEnv, stderr: "pipe" }),
        capabilities: { elicitation: {} },
      });
      let asked = 0;
      client.onElicitationRequest(ElicitationRequestSchema, async (request) => {
        asked += 1;
        assert.match(request.params.message, /group_delete/);
        return answer;
      });
      try {
        const tools = await client.tools();
        const result = await tools.group_delete.execute({ ids: ["1"] }, { toolCallId: "c1", messages: [] });
        assert.equal(asked, 1);
        assert.equal(result.isError, !runs, JSON.stringify(result));
        assert.equal((await standin.requests()) - before, runs ? 1 : 0);
      } finally {
        await client.close();
      }
    });
  }

  await check("independent client library without the capability: not asked, nothing sent", async () => {
    const before = await standin.requests();
    const client = await createMCPClient({
      transport: new Experimental_StdioMCPTransport({ command: qvMcp, args: serverArgs(), env: serverEnv, stderr: "pipe" }),
    });
    try {
      const tools = await client.tools();
      const result = await tools.group_delete.execute({ ids: ["1"] }, { toolCallId: "c1", messages: [] });
      assert.equal(result.isError, true);
      assert.equal((await standin.requests()) - before, 0);
    } finally {
      await client.close();
    }
  });

  // 2026-07-28: no client library speaks it yet, so JSON-RPC lines over the child's stdio.
  function rawServer() {
    const child = spawn(qvMcp, serverArgs(), { env: serverEnv, stdio: ["pipe", "pipe", "inherit"] });
    const pending = new Map();
    createInterface({ input: child.stdout }).on("line", (line) => {
      if (show) console.log(`  <- ${line}`);
      const m = JSON.parse(line);
      pending.get(m.id)?.(m);
      pending.delete(m.id);
    });
    let next = 1;
    return {
      exchange(method, params) {
        const id = next++;
        const line = JSON.stringify({ jsonrpc: "2.0", id, method, params });
        if (show) console.log(`  -> ${line}`);
        child.stdin.write(line + "\n");
        return within(new Promise((resolve) => pending.set(id, resolve)), 10000, `no answer to ${id}`);
      },
      close: () => new Promise((resolve) => { child.on("exit", resolve); child.stdin.end(); }),
    };
  }
  const meta = (capabilities = { elicitation: {} }) => ({
    "io.modelcontextprotocol/protocolVersion": "2026-07-28",
    "io.modelcontextprotocol/clientInfo": { name: "raw", version: "1" },
    "io.modelcontextprotocol/clientCapabilities": capabilities,
  });
  const firstRound = async (server, args) => {
    const r = await server.exchange("tools/call", { _meta: meta(), name: "env_delete", arguments: args });
    assert.equal(r.result.resultType, "input_required", JSON.stringify(r));
    return r.result;
  };

  for (const [label, retry, outcome] of [
    ["yes", (s) => ({ inputResponses: { confirm: YES }, requestState: s }), "runs"],
    ["decline", (s) => ({ inputResponses: { confirm: { action: "decline" } }, requestState: s }), "tool error"],
    ["cancel", (s) => ({ inputResponses: { confirm: { action: "cancel" } }, requestState: s }), "tool error"],
    ["a yes for other ids", (s) => ({ inputResponses: { confirm: YES }, requestState: s, arguments: { envIds: ["E9"] } }), "refused"],
    ["a yes with the state altered", (s) => ({ inputResponses: { confirm: YES }, requestState: s.replace(/.$/, (c) => (c === "0" ? "1" : "0")) }), "refused"],
  ]) {
    await check(`raw JSON-RPC, 2026-07-28: ${label}`, async () => {
      if (show) console.log(`# 2026-07-28 env_delete, ${label}`);
      const before = await standin.requests();
      const server = rawServer();
      try {
        const args = { envIds: ["E1"] };
        const first = await firstRound(server, args);
        assert.equal(first.inputRequests.confirm.method, "elicitation/create");
        assert.equal(first.inputRequests.confirm.params.mode, "form");
        assert.equal((await standin.requests()) - before, 0);
        const extra = retry(first.requestState);
        const r = await server.exchange("tools/call", { _meta: meta(), name: "env_delete", arguments: args, ...extra });
        if (outcome === "runs") {
          assert.equal(r.result.resultType, "complete");
          assert.equal(r.result.isError, false);
        } else if (outcome === "tool error") {
          assert.equal(r.result.isError, true);
          assert.match(r.result.content[0].text, /Nothing was sent/);
        } else {
          assert.equal(r.error.code, -32602, JSON.stringify(r));
        }
        assert.equal((await standin.requests()) - before, outcome === "runs" ? 1 : 0);
      } finally {
        await server.close();
      }
    });
  }

  await check("raw JSON-RPC, 2026-07-28: discovery and other calls between the rounds; no capability, no question", async () => {
    const before = await standin.requests();
    const server = rawServer();
    try {
      const first = await firstRound(server, { envIds: ["E1"] });
      // This revision has no ping: discovery is what a client asks between the rounds.
      assert.notEqual((await server.exchange("server/discover", { _meta: meta() })).result, undefined);
      const other = await server.exchange("tools/call", { _meta: meta(), name: "env_status", arguments: { envId: "7" } });
      assert.equal(other.result.isError, false);
      const noForms = await server.exchange("tools/call", { _meta: meta({}), name: "env_delete", arguments: { envIds: ["E1"] } });
      assert.equal(noForms.result.isError, true);
      assert.equal(noForms.result.inputRequests, undefined);
      const r = await server.exchange("tools/call", {
        _meta: meta(), name: "env_delete", arguments: { envIds: ["E1"] }, inputResponses: { confirm: YES }, requestState: first.requestState,
      });
      assert.equal(r.result.isError, false);
      assert.equal((await standin.requests()) - before, 2);
    } finally {
      await server.close();
    }
  });
} finally {
  standin.child.kill();
}

finish();
