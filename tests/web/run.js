// node run.js [FILES...]: starts one headless Chromium and runs the browser test files
// (node --test, every *.test.js here by default) against it, so that the files and their
// tests share one browser instead of starting one each; every test still has a browser
// context of its own. The files run one after the other (the figures of one are not to be
// taken while another draws); the tests inside a file may run side by side. Exits with
// node --test's status.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import * as h from "./harness.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const files = process.argv.slice(2);
if (files.length === 0) files.push(...fs.readdirSync(here).filter((f) => f.endsWith(".test.js")).sort());

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "starward-chromium-"));
const browser = await h.launch(dir);
let code = 1;
try {
  const child = spawn(process.execPath, ["--test", "--test-concurrency=1", ...files],
    { cwd: here, stdio: "inherit", env: { ...process.env, STARWARD_BROWSER_WS: browser.wsEndpoint() } });
  code = await new Promise((resolve) => child.on("exit", (c) => resolve(c ?? 1)));
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(code);
