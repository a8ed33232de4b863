// What the Node client tests share: the stand-in on a port of its own, and named checks that
// report each result as it comes and fail the run at the end.
import { spawn } from "node:child_process";

// Starts the stand-in (no IPC socket) expecting `key`; resolves once it listens to
// { child, port, requests }, where requests() counts the HTTP requests it has logged so far
// ("qv-standin: POST /path -> 200, ..."). Its log still reaches our stderr.
export function startStandin(standinPath, key, flags = []) {
  const child = spawn(standinPath, ["--no-ipc", ...flags], {
    env: { ...process.env, QV_STANDIN_EXPECT_KEY: key },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let log = "";
  child.stderr.on("data", (chunk) => {
    log += chunk;
    process.stderr.write(chunk);
  });
  const requests = async () => {
    await new Promise((r) => setTimeout(r, 150)); // a request on its way reaches the log
    return log.split("\n").filter((l) => / \/\S* -> /.test(l)).length;
  };
  return new Promise((resolve, reject) => {
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const m = /port=(\d+)/.exec(seen);
      if (m) resolve({ child, port: m[1], requests });
    });
    child.on("exit", () => reject(new Error("the stand-in ended before it listened")));
    setTimeout(() => reject(new Error("the stand-in did not listen within 10 s")), 10000);
  });
}

const failures = [];

// Runs one named check; a failure is reported with its stack and the run goes on.
export async function check(name, fn) {
  try {
    await fn();
    console.log(`ok - ${name}`);
  } catch (e) {
    failures.push(name);
    console.log(`not ok - ${name}\n${e.stack}`);
  }
}

// Ends the run: status 1 naming the failed checks, if any.
export function finish() {
  if (failures.length > 0) {
    console.log(`${failures.length} failed: ${failures.join("; ")}`);
    process.exit(1);
  }
  console.log("all passed");
}
