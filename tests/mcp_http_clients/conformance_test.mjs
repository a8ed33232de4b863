// The protocol's conformance suite in server mode against qv-mcp --http: the requirement set of
// each revision as it was frozen at its release, and by name the scenario the latest set still
// holds as pending (the standard request headers). Each run is checked against
// expected-failures.yaml, and the suite's exit status is 0 only when every failure is listed there
// and no listed failure passes, so the file stays true both ways. The scenarios this server must
// pass may not be listed, and must each have passed at least one check.
// The suite has no way to send an Authorization header, so this server runs with --no-token,
// which qv-mcp allows on a loopback address only.
// Usage: node conformance_test.mjs QV_MCP QV_STANDIN
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { check, finish, startStandin } from "../mcp/harness.mjs";
import { startHttpServer } from "./http_server.mjs";
import { packageBin, runProgram } from "./package_program.mjs";

const [qvMcp, standinPath] = process.argv.slice(2);
const KEY = "http-conformance-test-key-0d9e";
const expectedFailures = fileURLToPath(new URL("./expected-failures.yaml", import.meta.url));
const suite = packageBin("@modelcontextprotocol/conformance", "conformance");

// Scenarios that must pass but hold single checks which exercise the suite's own tools: those
// checks may be listed (each under its reason), the scenario never; the exit status holds the rest.
const mayListChecks = new Set(["server-stateless", "caching"]);
const runs = [
  {
    name: "2025-11-25 requirement set",
    args: ["--requirements", "2025-11-25"],
    mustPass: ["server-initialize", "ping", "tools-list", "dns-rebinding-protection"],
  },
  {
    name: "2026-07-28 requirement set",
    args: ["--requirements", "2026-07-28"],
    mustPass: [
      "server-stateless",
      "tools-list",
      "dns-rebinding-protection",
      "caching",
      "input-required-result-unsupported-methods",
    ],
  },
  {
    name: "http-header-validation (pending in the 2026-07-28 set)",
    args: ["--scenario", "http-header-validation", "--spec-version", "2026-07-28"],
    mustPass: ["http-header-validation"],
  },
];

// The entries of the file's server list, each with whether a comment stands above it in its group.
function listedFailures() {
  const entries = [];
  let reasoned = false;
  for (const line of readFileSync(expectedFailures, "utf8").split("\n")) {
    const m = /^\s*-\s*(\S+)/.exec(line);
    if (m) entries.push({ entry: m[1], scenario: m[1].split(":")[0], reasoned });
    else reasoned = /^\s*#/.test(line);
  }
  return entries;
}

// Passed and failed checks by scenario: the summary lines of a whole set's run, or the totals of a
// one-scenario run.
function tallies(output, scenarioArgs) {
  const plain = output.replace(/\x1b\[[0-9;]*m/g, "");
  const found = new Map();
  for (const m of plain.matchAll(/^[✓✗] (\S+): (\d+) passed, (\d+) failed$/gmu)) {
    found.set(m[1], { passed: Number(m[2]), failed: Number(m[3]) });
  }
  const one = /^Passed: (\d+)\/\d+, (\d+) failed, (\d+) warnings$/m.exec(plain);
  if (one && scenarioArgs[0] === "--scenario") {
    found.set(scenarioArgs[1], { passed: Number(one[1]), failed: Number(one[2]) + Number(one[3]) });
  }
  return found;
}

await check("the expected-failures file: every entry under its reason, no scenario that must pass", async () => {
  const entries = listedFailures();
  assert.ok(entries.length > 0);
  for (const { entry, reasoned } of entries) assert.ok(reasoned, `${entry} has no reason above it`);
  const mustPass = new Set(runs.flatMap((r) => r.mustPass));
  for (const { entry, scenario } of entries) {
    const allowed = mayListChecks.has(scenario) && entry !== scenario;
    assert.ok(!mustPass.has(scenario) || allowed, `${entry} must pass`);
  }
});

const standin = await startStandin(standinPath, KEY);
const server = await startHttpServer(qvMcp, ["--no-token", "--confirm-destructive", "--port", standin.port], {
  PATH: process.env.PATH ?? "",
  QV_API_KEY: KEY,
});

try {
  for (const { name, args, mustPass } of runs) {
    await check(`conformance, ${name}: only the listed failures, none of them passing`, async () => {
      console.log(`# conformance server --url ${server.url} ${args.join(" ")}`);
      const run = await runProgram(suite, ["server", "--url", server.url, ...args, "--expected-failures", expectedFailures], {
        env: { PATH: process.env.PATH ?? "", HOME: process.env.HOME ?? "/nonexistent", NO_COLOR: "1" },
        limitMs: 240000,
        echo: true,
      });
      assert.equal(run.code, 0, `the suite's exit status; its report is above`);
      const seen = tallies(run.stdout, args);
      for (const scenario of mustPass) {
        const t = seen.get(scenario);
        assert.ok(t && t.passed > 0 && (t.failed === 0 || mayListChecks.has(scenario)), `${scenario}: ${JSON.stringify(t)}`);
      }
    });
  }
} finally {
  await server.stop();
  standin.child.kill();
}

finish();
