// qv-mcp driven by the protocol's reference client over stdio: the handshake, the tool list (every
// input schema compiled by a JSON Schema 2020-12 validator, every hint present) and calls of a
// reading and a changing tool against the stand-in, whose echo must equal what the one-shot
// qv-cli command sent; then an answer over a small result limit and a refused connection, as the
// model reads them.
// Usage: node sdk_client_test.mjs QV_MCP QV_CLI QV_STANDIN
import { execFileSync } from "node:child_process";
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import Ajv2020 from "ajv/dist/2020.js";
import { check, finish, startStandin } from "./harness.mjs";

const [qvMcp, qvCli, standinPath] = process.argv.slice(2);
const KEY = "sdk-test-key-7f3a9c";

// What the one-shot command prints for the same body: the stand-in's echo of its request.
function oneShot(port, words, args) {
  const out = execFileSync(qvCli, ["--port", port, ...words, "--json-data", JSON.stringify(args)], {
    env: { ...process.env, QV_API_KEY: KEY, QV_DEBUG: "" },
  });
  return out.toString().replace(/\n$/, "");
}

const { child: standin, port } = await startStandin(standinPath, KEY);
const transport = new StdioClientTransport({
  command: qvMcp,
  args: ["--port", port],
  env: { PATH: process.env.PATH ?? "", QV_API_KEY: KEY, QV_DEBUG: "1" },
  stderr: "pipe",
});
let stderrText = "";
const client = new Client({ name: "qv-mcp-sdk-test", version: "1.0.0" });
await client.connect(transport);
transport.stderr.on("data", (chunk) => (stderrText += chunk));
const seenText = [];

try {
  await check("handshake names the server and its tools capability", async () => {
    assert.equal(client.getServerVersion().name, "qv-mcp");
    assert.ok(client.getServerCapabilities().tools);
  });

  const { tools } = await client.listTools();
  seenText.push(JSON.stringify(tools));

  await check("tool list: names, schemas compiled by a 2020-12 validator, every hint explicit", async () => {
    assert.ok(tools.length > 0);
    const ajv = new Ajv2020({ strict: true, allErrors: true });
    const names = new Set();
    for (const tool of tools) {
      assert.match(tool.name, /^[A-Za-z0-9_.-]{1,128}$/, tool.name);
      assert.ok(!names.has(tool.name), `duplicate ${tool.name}`);
      names.add(tool.name);
      assert.ok(tool.description, `${tool.name} has no description`);
      assert.equal(tool.inputSchema.type, "object", tool.name);
      ajv.compile(tool.inputSchema);
      for (const hint of ["readOnlyHint", "destructiveHint", "idempotentHint", "openWorldHint"]) {
        assert.equal(typeof tool.annotations?.[hint], "boolean", `${tool.name} ${hint}`);
      }
      assert.equal(tool.annotations.openWorldHint, false, tool.name);
      assert.ok(!(tool.annotations.readOnlyHint && tool.annotations.destructiveHint), tool.name);
    }
    // The default list: the browser-environment toolset's readers and changers, no destroyers,
    // never login or the refused commands; at most 40 tools, so that no client cuts it short.
    assert.ok(tools.length <= 40, `${tools.length} tools`);
    for (const absent of ["login", "env_delete", "cloudphone_upload", "cloudphone_install_app", "cloudphone_list"]) {
      assert.ok(!names.has(absent), absent);
    }
    for (const present of ["status", "env_start", "env_list", "tag_create", "proxy_list"]) {
      assert.ok(names.has(present), present);
    }
  });

  await check("schemas: required members, typed bounds, other members allowed", async () => {
    const ajv = new Ajv2020({ strict: true });
    const byName = Object.fromEntries(tools.map((t) => [t.name, t]));
    const cases = [
      ["env_info", {}, false],
      ["env_info", { envId: "1" }, true],
      ["env_info", { envId: "1", somethingElse: [1, 2] }, true],
      ["env_list", { pageSize: 4294967296 }, false],
      ["env_list", { pageSize: 20 }, true],
      ["env_start", { isHeadless: "yes" }, false],
      ["tag_create", { tagName: "a" }, true],
      // Open, as every schema is (clients reject additionalProperties); the server refuses it.
      ["status", { anything: 1 }, true],
      ["group_edit", { id: "1868548141708648449", groupName: "g" }, true],
      ["group_edit", { id: 1868548141708648449, groupName: "g" }, false],
    ];
    for (const [name, args, valid] of cases) {
      const validate = ajv.compile(byName[name].inputSchema);
      assert.equal(validate(args), valid, `${name} ${JSON.stringify(args)}`);
    }
  });

  const calls = [
    ["reading tool env_list", "env_list", ["env", "list"], { pageSize: 5, envName: "shop-a" }],
    ["changing tool tag_create", "tag_create", ["tag", "create"], { tagName: "sdk-tag" }],
    ["changing tool env_start", "env_start", ["env", "start"], { envId: "123", isHeadless: true }],
  ];
  for (const [label, name, words, args] of calls) {
    await check(`${label}: the stand-in receives the one-shot command's request`, async () => {
      const result = await client.callTool({ name, arguments: args });
      seenText.push(JSON.stringify(result));
      assert.equal(result.isError, false);
      const expected = oneShot(port, words, args);
      assert.equal(result.content[0].type, "text");
      assert.equal(result.content[0].text, expected);
      assert.deepEqual(result.structuredContent, JSON.parse(expected));
      assert.equal(result.structuredContent.authorization, "match");
    });
  }

  await check("arguments that break the schema are a tool error naming the member", async () => {
    const result = await client.callTool({ name: "env_info", arguments: {} });
    seenText.push(JSON.stringify(result));
    assert.equal(result.isError, true);
    assert.match(result.content[0].text, /`envId` is required \(a string\)/);
  });

  await check("every tool announces the result limit in its _meta", async () => {
    for (const tool of tools) assert.equal(tool._meta?.["anthropic/maxResultSizeChars"], 100000, tool.name);
  });

  await check("a destroying tool is unknown by default", async () => {
    await assert.rejects(client.callTool({ name: "env_delete", arguments: { envIds: ["1"] } }), /-32602|Unknown tool/);
  });
} finally {
  await client.close();
  standin.kill();
}

// A second server, on an application whose answer is far over a small limit, and on a port
// where nothing listens: what the model reads is whole JSON within the limit, and words.
await check("an answer over the limit is cut to valid JSON with a note; a refused connection is worded", async () => {
  const { child: large, port: largePort } = await startStandin(standinPath, KEY, ["--json-body-size", "300000"]);
  const limit = 4000;
  const small = new Client({ name: "qv-mcp-sdk-test-limit", version: "1.0.0" });
  await small.connect(
    new StdioClientTransport({
      command: qvMcp,
      args: ["--port", largePort, "--max-result-chars", String(limit)],
      env: { PATH: process.env.PATH ?? "", QV_API_KEY: KEY },
    }),
  );
  try {
    const result = await small.callTool({ name: "env_list", arguments: { pageSize: 5 } });
    seenText.push(JSON.stringify(result));
    assert.equal(result.isError, false);
    assert.equal(result.structuredContent, undefined);
    const chars = result.content.reduce((n, item) => n + [...item.text].length, 0);
    assert.ok(chars <= limit, `${chars} characters`);
    const shown = JSON.parse(result.content[0].text);
    assert.ok(shown.data.list.length > 0);
    assert.match(result.content[1].text, /data\.list shows its first \d+ of \d+ items.*pageSize/);
  } finally {
    await small.close();
    large.kill();
  }
  const { child: gone, port: gonePort } = await startStandin(standinPath, KEY);
  gone.kill();
  await new Promise((resolve) => gone.on("exit", resolve));
  const refused = new Client({ name: "qv-mcp-sdk-test-refused", version: "1.0.0" });
  await refused.connect(
    new StdioClientTransport({ command: qvMcp, args: ["--port", gonePort], env: { PATH: process.env.PATH ?? "" } }),
  );
  try {
    const result = await refused.callTool({ name: "status", arguments: {} });
    assert.equal(result.isError, true);
    assert.match(result.content[0].text, new RegExp(`Nothing was sent: .* port ${gonePort} is not running`));
    assert.doesNotMatch(result.content[0].text, /--|qvhttp|qv-cli/);
  } finally {
    await refused.close();
  }
});

await check("the key appears in no result and no trace line", async () => {
  assert.ok(stderrText.includes("debug"), "the trace was on");
  for (const text of [...seenText, stderrText]) assert.ok(!text.includes(KEY));
});

finish();
