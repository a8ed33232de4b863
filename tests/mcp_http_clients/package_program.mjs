// Runs a command-line program of one of this folder's packages with the Node that runs the test
// (the package's own Node 22, not the system's), bounded, and collects what it said.
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";

// The script that `bin` of package `name` names, as its package.json says.
export function packageBin(name, bin) {
  const root = new URL(`./node_modules/${name}/`, import.meta.url);
  const { bin: bins } = JSON.parse(readFileSync(new URL("package.json", root), "utf8"));
  return new URL(typeof bins === "string" ? bins : bins[bin], root).pathname;
}

// Resolves to { code, stdout, stderr } once the program ends; past `limitMs` it is killed by its
// PID and the promise rejects, naming the program and what it had printed.
export function runProgram(script, args, { env = process.env, limitMs = 60000, echo = false } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [script, ...args], { env, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.setEncoding("utf8").on("data", (c) => {
      stdout += c;
      if (echo) process.stdout.write(c);
    });
    child.stderr.setEncoding("utf8").on("data", (c) => {
      stderr += c;
      if (echo) process.stderr.write(c);
    });
    const timer = setTimeout(() => {
      process.kill(child.pid, "SIGKILL");
      reject(new Error(`${args.join(" ")}: not done within ${limitMs / 1000} s\n${stdout}\n${stderr}`));
    }, limitMs);
    child.on("error", (e) => {
      clearTimeout(timer);
      reject(e);
    });
    // "close", not "exit": by then everything it wrote has been read.
    child.on("close", (code, signal) => {
      clearTimeout(timer);
      resolve({ code: code ?? signal, stdout, stderr });
    });
  });
}
