// The independent client library that the stdio tests use (it turns the tool list into a model's
// tool definitions), this time over qv-mcp's HTTP transport with the token as a header: the
// definitions, a reading call, a refusal the model can correct, and a destroying call confirmed
// and declined through the library's elicitation handler. Only a yes reaches the application.
// Usage: node agent_http_test.mjs QV_MCP QV_STANDIN
import assert from "node:assert/strict";
import { createMCPClient, ElicitationRequestSchema } from "@ai-sdk/mcp";
import { check, finish, startStandin } from "../mcp/harness.mjs";
import { startHttpServer } from "./http_server.mjs";

const [qvMcp, standinPath] = process.argv.slice(2);
const KEY = "http-agent-test-key-93e1";
const TOKEN = "http-agent-test-token-5b7f0d";
const BIG_ID = "1868548141708648449"; // beyond 2^53: as a JavaScript number it is rounded
const text = (result) => result.content.map((c) => c.text).join("\n");
const call = (tools, name, args) => tools[name].execute(args, { toolCallId: `call-${name}`, messages: [] });

const standin = await startStandin(standinPath, KEY);
// The token from the environment this time, as a deployment would set it.
const server = await startHttpServer(qvMcp, ["--confirm-destructive", "--groups", "all", "--port", standin.port], {
  PATH: process.env.PATH ?? "",
  QV_API_KEY: KEY,
  QV_MCP_TOKEN: TOKEN,
});
const client = await createMCPClient({
  transport: { type: "http", url: server.url, headers: { Authorization: `Bearer ${TOKEN}` } },
  capabilities: { elicitation: {} },
});
let answer;
let asked = [];
client.onElicitationRequest(ElicitationRequestSchema, async (request) => {
  asked.push(request.params);
  return answer;
});

try {
  const tools = await client.tools();

  await check("the model's tool definitions: described, with closed schemas naming their members", async () => {
    for (const name of ["status", "env_list", "group_edit", "env_delete"]) assert.ok(tools[name], name);
    for (const [name, { description, inputSchema }] of Object.entries(tools)) {
      assert.ok(description && description.length > 20, `${name}: ${description}`);
      assert.equal(inputSchema.jsonSchema.type, "object", name);
    }
    assert.ok("envId" in tools.env_info.inputSchema.jsonSchema.properties);
  });

  await check("a reading call: the answer comes back as text and structured content", async () => {
    const before = await standin.requests();
    const result = await call(tools, "env_list", { pageSize: 5 });
    assert.equal(result.isError, false, text(result));
    assert.equal(result.structuredContent.authorization, "match");
    assert.deepEqual(JSON.parse(result.structuredContent.body), { pageNo: 1, pageSize: 5 });
    assert.equal((await standin.requests()) - before, 1);
  });

  await check("an identifier sent as a rounded number is refused unsent; the corrected call arrives digit for digit", async () => {
    const before = await standin.requests();
    const refused = await call(tools, "group_edit", { id: Number(BIG_ID), groupName: "agents" });
    assert.equal(refused.isError, true);
    assert.match(text(refused), /`id` must be a string of digits/);
    assert.match(text(refused), /Nothing was sent/);
    const corrected = await call(tools, "group_edit", { id: BIG_ID, groupName: "agents" });
    assert.equal(corrected.isError, false, text(corrected));
    assert.match(corrected.structuredContent.body, new RegExp(`"id":${BIG_ID}[,}]`));
    assert.equal((await standin.requests()) - before, 1);
  });

  for (const [label, reply, runs] of [
    ["confirmed", { action: "accept", content: { confirm: true } }, true],
    ["declined", { action: "decline" }, false],
  ]) {
    await check(`a destroying call, ${label}`, async () => {
      const before = await standin.requests();
      answer = reply;
      asked = [];
      const result = await call(tools, "group_delete", { ids: ["1"] });
      assert.equal(asked.length, 1);
      assert.match(asked[0].message, /group_delete/);
      assert.equal(result.isError, !runs, text(result));
      assert.equal((await standin.requests()) - before, runs ? 1 : 0);
    });
  }
} finally {
  await client.close();
  await server.stop();
  standin.child.kill();
}

finish();
