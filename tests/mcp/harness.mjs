// What the Node client tests share: the stand-in on a port of its own, and named checks that
// report each result as it comes and fail the run at the end.
import { spawn } from "node:child_process";
import { request } from "node:http";

// Resolves as `promise` does, or rejects with "`what` within N s" once `ms` have passed: every
// wait of these tests has a limit.
export function within(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// Starts the stand-in (no IPC socket) expecting `key`; resolves once it listens to
// { child, port, requests }, where requests() counts the HTTP requests it has logged
// ("qv-standin: POST /path -> 200, ..."), after a barrier: the stand-in answers one once every
// connection it accepted before has closed, and logs it before answering, so once the barrier's
// line is in the log, so is every request made before it. Its log still reaches our stderr.
export function startStandin(standinPath, key, flags = []) {
  const child = spawn(standinPath, ["--no-ipc", ...flags], {
    env: { ...process.env, QV_STANDIN_EXPECT_KEY: key },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let port;
  let log = "";
  let waiting = []; // { text, resolve }: resolved once the log holds the text
  child.stderr.on("data", (chunk) => {
    log += chunk;
    process.stderr.write(chunk);
    const still = [];
    for (const w of waiting) {
      if (log.includes(w.text)) w.resolve();
      else still.push(w);
    }
    waiting = still;
  });
  const logged = (text) =>
    log.includes(text) ? Promise.resolve() : new Promise((resolve) => waiting.push({ text, resolve }));
  const barrier = () =>
    new Promise((resolve, reject) => {
      const asked = request({ host: "127.0.0.1", port, path: "/_standin/barrier", agent: false }, (res) => {
        let body = "";
        res.setEncoding("utf8");
        res.on("data", (part) => (body += part));
        res.on("end", () =>
          res.statusCode === 200
            ? resolve(JSON.parse(body).barrier)
            : reject(new Error(`the stand-in's barrier: ${res.statusCode} ${body}`)),
        );
      });
      asked.on("error", reject);
      asked.end();
    });
  const requests = async () => {
    const number = await within(barrier(), 15000, "no answer to the stand-in's barrier");
    await within(logged(`barrier ${number} passed`), 15000, `no line for barrier ${number} in the stand-in's log`);
    return log.split("\n").filter((l) => / \/\S* -> /.test(l)).length;
  };
  const listening = new Promise((resolve, reject) => {
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const m = /port=(\d+)/.exec(seen);
      if (m) {
        port = Number(m[1]);
        resolve({ child, port: m[1], requests });
      }
    });
    child.on("exit", () => reject(new Error("the stand-in ended before it listened")));
  });
  return within(listening, 10000, "the stand-in did not listen");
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
