// qv-mcp --http driven by the protocol's own TypeScript clients against the stand-in, once per
// revision: the 1.x SDK's Streamable HTTP transport speaks 2025-11-25 (the handshake; a destroying
// call's question comes as elicitation/create on that call's event stream and the answer goes
// back in a POST of its own), the 2.x client pinned to 2026-07-28 speaks the stateless transport
// (server/discover; the question comes back as an input_required result, which the client answers
// through the same elicitation handler and retries). Both send the token as a header. Only a yes
// reaches the application.
// Usage: node sdk_http_test.mjs QV_MCP QV_STANDIN
import assert from "node:assert/strict";
import { Client as Client1 } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport as Transport1 } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { ElicitRequestSchema } from "@modelcontextprotocol/sdk/types.js";
import { Client as Client2, StreamableHTTPClientTransport as Transport2 } from "@modelcontextprotocol/client";
import { check, finish, startStandin, within } from "../mcp/harness.mjs";
import { startHttpServer } from "./http_server.mjs";

const [qvMcp, standinPath] = process.argv.slice(2);
const KEY = "http-sdk-test-key-2c41";
const YES = { action: "accept", content: { confirm: true } };
const info = { name: "qv-http-sdk-test", version: "1.0.0" };
const capabilities = { elicitation: { form: {} } };
const text = (result) => result.content.map((c) => c.text).join("\n");
const bearer = (token) => ({ requestInit: { headers: { Authorization: `Bearer ${token}` } } });

// Each revision's client, connected with `token`; `ask` answers every question the server puts.
const revisions = [
  {
    revision: "2025-11-25",
    async connect(url, token, ask) {
      const client = new Client1(info, { capabilities });
      client.setRequestHandler(ElicitRequestSchema, (request, extra) => ask(request.params, extra.signal));
      const transport = new Transport1(new URL(url), bearer(token));
      await client.connect(transport);
      return { client, negotiated: () => transport.protocolVersion };
    },
  },
  {
    revision: "2026-07-28",
    async connect(url, token, ask) {
      const client = new Client2(info, { capabilities, versionNegotiation: { mode: { pin: "2026-07-28" } } });
      client.setRequestHandler("elicitation/create", (request, ctx) => ask(request.params, ctx?.mcpReq?.signal));
      await client.connect(new Transport2(new URL(url), bearer(token)));
      return { client, negotiated: () => client.getNegotiatedProtocolVersion() };
    },
  },
];

const standin = await startStandin(standinPath, KEY);
const server = await startHttpServer(qvMcp, ["--confirm-destructive", "--groups", "all", "--port", standin.port], {
  PATH: process.env.PATH ?? "",
  QV_API_KEY: KEY,
});

try {
  for (const { revision, connect } of revisions) {
    let answer = YES;
    let asked = [];
    const { client, negotiated } = await connect(server.url, server.token, async (params) => {
      asked.push(params);
      return answer;
    });
    try {
      await check(`${revision}: discovery names the server, its revision and its tools`, async () => {
        assert.equal(negotiated(), revision);
        assert.equal(client.getServerVersion().name, "qv-mcp");
        assert.ok(client.getServerCapabilities().tools);
        const { tools } = await client.listTools();
        const byName = Object.fromEntries(tools.map((t) => [t.name, t]));
        for (const name of ["status", "env_list", "env_start", "env_delete"]) assert.ok(byName[name], name);
        assert.equal(byName.env_delete.annotations.destructiveHint, true);
        assert.equal(byName.env_list.annotations.readOnlyHint, true);
        assert.equal(byName.env_list.inputSchema.type, "object");
      });

      await check(`${revision}: a reading call reaches the application once and answers with its body`, async () => {
        const before = await standin.requests();
        const result = await client.callTool({ name: "env_list", arguments: { pageSize: 5 } });
        assert.equal(result.isError, false, text(result));
        assert.equal(result.structuredContent.authorization, "match");
        assert.deepEqual(JSON.parse(result.structuredContent.body), { pageNo: 1, pageSize: 5 });
        assert.equal((await standin.requests()) - before, 1);
      });

      for (const [label, reply, runs] of [
        ["confirmed", YES, true],
        ["declined", { action: "decline" }, false],
      ]) {
        await check(`${revision}: a destroying call, ${label}`, async () => {
          const before = await standin.requests();
          answer = reply;
          asked = [];
          const result = await client.callTool({ name: "env_delete", arguments: { envIds: ["E1"] } });
          assert.equal(asked.length, 1, JSON.stringify(asked));
          assert.equal(asked[0].mode, "form");
          assert.match(asked[0].message, /env_delete/);
          assert.match(asked[0].message, /"E1"/);
          assert.equal(result.isError, !runs, text(result));
          if (runs) assert.equal(result.structuredContent.body, '{"envIds":["E1"]}');
          else assert.match(text(result), /declined/);
          assert.equal((await standin.requests()) - before, runs ? 1 : 0);
        });
      }
    } finally {
      await client.close();
    }

    await check(`${revision}: a client with a wrong token is refused before anything is sent`, async () => {
      const before = await standin.requests();
      await assert.rejects(
        connect(server.url, "not-the-token", async () => YES),
        // The 1.x SDK carries the status as the error's code, the 2.x client in its message.
        (e) => /\b401\b/.test(`${e.message} ${e.code}`),
      );
      assert.equal((await standin.requests()) - before, 0);
    });
  }

  // Over HTTP the question's call and the client's other requests travel on different
  // connections: the server must keep answering while a call waits, and a cancel that arrives as
  // a POST of its own must reach the waiting call.
  await check("2025-11-25: other requests are answered while a question waits; cancelling withdraws it", async () => {
    const before = await standin.requests();
    let questionCame;
    let withdrawn;
    const question = new Promise((resolve) => (questionCame = resolve));
    const withdrawal = new Promise((resolve) => (withdrawn = resolve));
    const { client } = await revisions[0].connect(server.url, server.token, (params, signal) =>
      new Promise((resolve) => {
        questionCame();
        signal.addEventListener("abort", () => {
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
      assert.equal(other.isError, false, text(other));
      abort.abort("changed my mind");
      await assert.rejects(waiting);
      await within(withdrawal, 10000, "the question was not withdrawn");
      assert.equal((await standin.requests()) - before, 1); // env_status only
    } finally {
      await client.close();
    }
  });
} finally {
  await server.stop();
  standin.child.kill();
}

finish();
