// Same game everywhere: recordings made now by the desktop build (a bot match of mission 1,
// one of mission 18, and a run in a window driven by touch) replay in the browser build, under
// node (build/wasm/starward_node.js, the desktop's command line with the headless frontend)
// and in headless Chromium (the page's ?replay=), to the desktop's state hash at every 50th
// physics step. Run by ./web.sh --test (node --test, through run.js) against build/web. The
// desktop runs, the node replays and the two tests run side by side.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { fileURLToPath } from "node:url";
import * as h from "./harness.js";

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const root = path.join(top, "build/web");
const desktop = process.env.STARWARD_DESKTOP || path.join(top, "build/release/starward");
const nodeBuild = path.join(top, "build/wasm/starward_node.js");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "starward-replay-"));
const served = path.join(root, "replays");
let site;

// Two fingers on a 1280×720 window: the left one drags the stick about, the right one holds
// fire for a while; positions with fractions, as a touch screen gives them.
const touchScript = [
  "0.5 pointer 1 down 180.25 560.5", "0.8 pointer 1 move 230.75 520.125", "1.4 pointer 2 down 1100.5 580.25",
  "2.0 pointer 1 move 140.5 600.875", "3.2 pointer 2 up", "3.5 pointer 1 move 260.125 575.5",
  "4.5 pointer 1 up", "5.0 pointer 3 down 1120.375 600.625", "6.0 pointer 3 up",
].join("\n") + "\n";

// name -> [desktop arguments, extra environment]: every run records and prints its hashes.
const runs = {
  mission1: [["--headless", "--scene", "one_way", "--pref", "level_no=1", "--seed", "3", "--bot", "--seconds", "30"], {}],
  mission18: [["--headless", "--scene", "one_way", "--pref", "level_no=18", "--seed", "9", "--bot", "--seconds", "30"], {}],
  touch: [["--scene", "one_way", "--pref", "level_no=1", "--seed", "5", "--seconds", "9", "--script",
    path.join(work, "touch.txt")], { SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" }],
};

function hashLines(text) {
  return text.split("\n").filter((l) => /^step \d+ hash [0-9a-f]{16}$/.test(l));
}

const recorded = {};
const run = async (file, args, env) =>
  (await promisify(execFile)(file, args, { env: { ...process.env, ...env }, maxBuffer: 1 << 26 })).stdout;

before(async () => {
  assert.ok(fs.existsSync(desktop), "build the desktop game first: " + desktop);
  assert.ok(fs.existsSync(nodeBuild), "build the node replayer first: " + nodeBuild);
  fs.writeFileSync(path.join(work, "touch.txt"), touchScript);
  fs.mkdirSync(served, { recursive: true });
  await Promise.all(Object.entries(runs).map(async ([name, [args, env]]) => {
    const save = fs.mkdtempSync(path.join(work, "save-"));
    const rec = path.join(served, name + ".rec");
    const out = await run(desktop, [...args, "--save-dir", save, "--data-dir", path.join(top, "data"),
      "--record", rec, "--hash-every", "50"], env);
    recorded[name] = hashLines(out);
    assert.ok(recorded[name].length >= 6, name + ": the desktop run printed too few hashes:\n" + out.slice(-2000));
  }));
  assert.ok(fs.readFileSync(path.join(served, "touch.rec"), "utf8").includes(" pointer 2 down "),
    "the window recording holds the touches");
  site = await h.serve(root);
});

after(async () => {
  if (site) await site.close();
  fs.rmSync(work, { recursive: true, force: true });
  fs.rmSync(served, { recursive: true, force: true });
});

describe("desktop recordings", { concurrency: 2 }, () => {
  test("desktop recordings replay under node to the same hashes", { timeout: 300000 }, async () => {
    await Promise.all(Object.keys(runs).map(async (name) => {
      const out = await run(process.execPath, ["--no-experimental-fetch", nodeBuild, "--headless", "--data-dir",
        path.join(top, "data"), "--replay", path.join(served, name + ".rec"), "--hash-every", "50"]);
      assert.deepEqual(hashLines(out), recorded[name], name);
    }));
  });

  test("desktop recordings replay in headless Chromium to the same hashes", { timeout: 600000 }, async () => {
    const shared = await h.sharedBrowser();
    try {
      for (const name of Object.keys(runs)) {
        // A context of its own: an empty save, as the desktop run had.
        const context = await shared.browser.createBrowserContext();
        const page = await context.newPage();
        // The desktop window's size: widget rects, and so touches, are laid out on it.
        await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
        const lines = [];
        page.on("console", (m) => { if (m.text().startsWith("step ")) lines.push(m.text()); });
        page.on("pageerror", (e) => console.log("page error: " + e.message));
        await page.goto(site.url + "?replay=replays/" + name + ".rec&hash_every=50");
        await page.waitForFunction(() => window.Module && Module.exitCode !== undefined,
          { timeout: 300000, polling: 200 });
        const code = await page.evaluate(() => Module.exitCode);
        assert.equal(code, 0, name);
        assert.deepEqual(hashLines(lines.join("\n")), recorded[name], name);
        await context.close();
      }
    } finally {
      await shared.release();
    }
  });
});
