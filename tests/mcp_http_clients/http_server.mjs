// qv-mcp serving Streamable HTTP for one test: started on a free loopback port, found through the
// lines it prints first, and ended by its PID.
import { spawn } from "node:child_process";
import { within } from "../mcp/harness.mjs";

const SERVING = /^qv-mcp: serving MCP at (http:\/\/\S+\/mcp)$/m;
const HEADER = /^qv-mcp: send the header: Authorization: Bearer (\S+)$/m;

// Starts `qv-mcp --http 127.0.0.1:0 ...args` with `env` and resolves to { url, token, pid, stop }
// once it has said where it serves and, unless the token comes from QV_MCP_TOKEN or the check is
// off (--no-token), which header to send. Its stderr reaches ours, without the token line.
export function startHttpServer(qvMcp, args, env) {
  const child = spawn(qvMcp, ["--http", "127.0.0.1:0", ...args], { env, stdio: ["ignore", "ignore", "pipe"] });
  const printsToken = !args.includes("--no-token") && env.QV_MCP_TOKEN === undefined;
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  let seen = "";
  const ready = new Promise((resolve, reject) => {
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk) => {
      seen += chunk;
      process.stderr.write(chunk.replace(/^.*Authorization: Bearer.*\n?/gm, ""));
      const url = SERVING.exec(seen)?.[1];
      const token = printsToken ? HEADER.exec(seen)?.[1] : (env.QV_MCP_TOKEN ?? null);
      if (url && token !== undefined) resolve({ url, token });
    });
    exited.then(({ code, signal }) => reject(new Error(`qv-mcp ended (${signal ?? code}) before it served:\n${seen}`)));
  });
  // SIGTERM, then the exit within a limit; a server that outlives it is killed and the test fails.
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    process.kill(child.pid, "SIGTERM");
    try {
      await within(exited, 10000, "qv-mcp did not end on SIGTERM");
    } catch (e) {
      process.kill(child.pid, "SIGKILL");
      throw e;
    }
  };
  return within(ready, 15000, "qv-mcp did not say where it serves").then(
    ({ url, token }) => ({ url, token, pid: child.pid, stop }),
    async (e) => {
      if (child.exitCode === null && child.signalCode === null) process.kill(child.pid, "SIGKILL");
      throw e;
    },
  );
}
