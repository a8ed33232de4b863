// A short agent session through a second, independent MCP client library, one that turns the tool
// list into a model's tool definitions (and closes every schema to its listed members, as such
// clients do). A scripted model reads only those definitions and the results: it finds the
// members it needs, sends an identifier the way a JavaScript model would (a number, rounded
// beyond 2^53), reads the refusal, corrects itself, and the stand-in receives the identifier digit
// for digit.
// Usage: node agent_session_test.mjs QV_MCP QV_STANDIN
import assert from "node:assert/strict";
import { createMCPClient } from "@ai-sdk/mcp";
import { Experimental_StdioMCPTransport } from "@ai-sdk/mcp/mcp-stdio";
import Ajv2020 from "ajv/dist/2020.js";
import { check, finish, startStandin } from "./harness.mjs";

const [qvMcp, standinPath] = process.argv.slice(2);
const KEY = "agent-test-key-51c0de";
const BIG_ID = "1868548141708648449"; // 2^60 and more: a double holds 1868548141708648448

const text = (result) => result.content.map((c) => c.text).join("\n");

const { child: standin, port } = await startStandin(standinPath, KEY);
const client = await createMCPClient({
  transport: new Experimental_StdioMCPTransport({
    command: qvMcp,
    args: ["--port", port],
    env: { PATH: process.env.PATH ?? "", QV_API_KEY: KEY },
  }),
});
const ajv = new Ajv2020({ strict: false, allErrors: true });

// What the model may send: the closed schema the library hands it. A model that obeys it sends
// nothing else, so the session checks each call against it before making it.
async function modelCalls(tools, name, args) {
  const definition = tools[name];
  assert.ok(definition, `the model was given no tool ${name}`);
  const validate = ajv.compile(definition.inputSchema.jsonSchema);
  assert.ok(validate(args), `${name} ${JSON.stringify(args)}: ${ajv.errorsText(validate.errors)}`);
  return definition.execute(args, { toolCallId: `call-${name}`, messages: [] });
}

try {
  const tools = await client.tools();

  await check("the model's tool definitions: every default tool, each described, open bodies published", async () => {
    const names = Object.keys(tools);
    assert.ok(names.length > 0 && names.length <= 40, `${names.length} tools`);
    for (const name of names) {
      const { description, inputSchema } = tools[name];
      assert.ok(description && description.length > 20, `${name}: ${description}`);
      assert.doesNotMatch(description, /--|qv-cli|json-data/, name);
      for (const [member, schema] of Object.entries(inputSchema.jsonSchema.properties)) {
        assert.ok(schema.description, `${name}.${member} is not described`);
      }
      for (const member of inputSchema.jsonSchema.required ?? []) {
        assert.ok(description.includes(`\`${member}\``), `${name} does not name ${member}`);
      }
    }
    // The whole-body tools publish their members, so the closed schema still lets them through.
    const update = tools.env_update.inputSchema.jsonSchema;
    assert.equal(update.additionalProperties, false);
    for (const member of ["envId", "envName", "groupId", "proxy"]) assert.ok(member in update.properties, member);
    assert.match(tools.env_start.description, /one of `id`, `envId`, or `uniqueId`/);
  });

  await check("a reading call: the answer comes back as text and structured content", async () => {
    const result = await modelCalls(tools, "env_list", { pageSize: 5 });
    assert.equal(result.isError, false, text(result));
    assert.equal(result.structuredContent.authorization, "match");
    assert.deepEqual(JSON.parse(result.structuredContent.body), { pageNo: 1, pageSize: 5 });
  });

  await check("a wrong-typed identifier is refused by name, and the corrected call arrives digit for digit", async () => {
    // The model's own mistake, past its schema: the identifier as a JavaScript number.
    const rounded = await tools.group_edit.execute({ id: Number(BIG_ID), groupName: "agents" }, { toolCallId: "c1", messages: [] });
    assert.equal(rounded.isError, true);
    assert.match(text(rounded), /`id` must be a string of digits/);
    assert.match(text(rounded), /got the number 1868548141708648400, which may have been rounded/);
    assert.match(text(rounded), /Nothing was sent/);

    const corrected = await modelCalls(tools, "group_edit", { id: BIG_ID, groupName: "agents" });
    assert.equal(corrected.isError, false, text(corrected));
    assert.match(corrected.structuredContent.body, new RegExp(`"id":${BIG_ID}[,}]`));
  });

  await check("a missing required member and a broken choice are refused, naming the members", async () => {
    const missing = await tools.env_info.execute({}, { toolCallId: "c2", messages: [] });
    assert.equal(missing.isError, true);
    assert.match(text(missing), /`envId` is required/);
    const none = await modelCalls(tools, "env_close", {});
    assert.equal(none.isError, true);
    assert.match(text(none), /At least one of `id`, `envId`, `uniqueId` is required/);
  });

  await check("a tool outside the default toolset is named as hidden, with the option that offers it", async () => {
    await assert.rejects(
      client.callTool({ name: "cloudphone_list", args: {} }),
      /add the group 'cloudphone' to the server's groups option/,
    );
  });
} finally {
  await client.close();
  standin.kill("SIGTERM");
}

finish();
