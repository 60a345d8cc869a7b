// node tools/web/trace_mission.js [SECONDS] [OUT.json]: plays the start of mission 1 in headless
// Chromium the way the browser test does (the menu at DPR 2, then DPR 1, a tap on the direct
// start, two fingers steering and firing, then the autopilot) with Chromium's tracing on,
// and prints the frames over 50 ms with what the GPU process and the page's main thread
// were busy with during each (the longest trace events overlapping it), and the draw
// states and uploads the renderer did for the first time. Needs build/web (./web.sh) and
// tests/web/node_modules (npm ci there). OUT.json keeps the whole trace for chrome://tracing.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as h from "../../tests/web/harness.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../../build/web");
const seconds = Number(process.argv[2] || 15);
const out = process.argv[3];

const site = await h.serve(root);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "starward-trace-"));
const browser = await h.launch(dir);
try {
  const page = await browser.newPage();
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  await h.phone(page, 915, 412, 2);
  await page.goto(site.url);
  await h.waitReady(page);
  await h.frames(page, 3);
  await h.phone(page, 915, 412, 1);
  await h.frames(page, 2);
  const cdp = await page.createCDPSession();
  await h.tap(cdp, 200, 200);
  await page.waitForSelector("#start", { hidden: true });
  await page.tracing.start({ categories: ["toplevel", "devtools.timeline", "disabled-by-default-devtools.timeline", "v8.gc",
    "disabled-by-default-v8.gc", "v8.execute", "gpu.angle", "viz", "cc", "blink.user_timing"] });
  await page.evaluate(() => {
    Object.assign(Module.starwardStats, { longest: 0, long: [], work: [], render: [], intervals: [] });
    Module.starwardMissionFrame = Module.starwardStats.frames;
    performance.mark("starward-mission");
  });
  const start = await h.waitWidget(page, "start_button");
  await h.tap(cdp, start.x, start.y);
  await h.waitScene(page, "one_way");
  const stick = await h.waitWidget(page, "joystick_0");
  const fire = await h.waitWidget(page, "fire_button_0");
  await h.touch(cdp, "touchStart", [{ id: 11, x: stick.x, y: stick.y }, { id: 12, x: fire.x, y: fire.y }]);
  for (let i = 1; i <= 5; ++i) {
    await h.touch(cdp, "touchMove", [{ id: 11, x: stick.x + 8 * i, y: stick.y - 8 * i }, { id: 12, x: fire.x, y: fire.y }]);
    await h.frames(page, 1);
  }
  await h.frames(page, 20);
  await h.touch(cdp, "touchEnd", []);
  // STARWARD_TRACE_SCREENSHOT=1: a DevTools screenshot here, as the browser test once took
  // (the browser's UI thread then spends 100-150 ms on it and starts no frame meanwhile).
  if (process.env.STARWARD_TRACE_SCREENSHOT === "1") await page.screenshot();
  await page.evaluate(() => Module._starward_set_autopilot(1));
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString());
  if (out) fs.writeFileSync(out, JSON.stringify(trace));
  const stats = await page.evaluate(() => ({ long: Module.starwardStats.long,
    first: (Module.starwardGpuEvents || []).filter((e) => e.frame > Module.starwardMissionFrame).map((e) => e.frame + " " + e.what) }));
  const events = trace.traceEvents;
  const mark = events.find((e) => e.name === "starward-mission");
  const threads = {};
  for (const e of events) if (e.name === "thread_name") threads[e.pid + ":" + e.tid] = e.args.name;
  console.log("frames over 50 ms: " + JSON.stringify(stats.long));
  console.log("first on the GPU in the match (frame, what): " + JSON.stringify(stats.first));
  // The page's animation-frame callbacks in the trace; a gap over 50 ms between two is a long
  // frame. Printed with every event over 2 ms that overlaps it, on any thread.
  const fired = events.filter((e) => e.name === "FireAnimationFrame" && e.ts >= mark.ts).sort((a, b) => a.ts - b.ts);
  const ms = (ts) => ((ts - mark.ts) / 1000).toFixed(1);
  for (let i = 1; i < fired.length; ++i) {
    const gap = (fired[i].ts - fired[i - 1].ts) / 1000;
    if (gap <= 50) continue;
    console.log(`\ngap of ${gap.toFixed(1)} ms between animation frames at +${ms(fired[i - 1].ts)} and +${ms(fired[i].ts)} ms`);
    const from = fired[i - 1].ts - 20000, to = fired[i].ts;
    const overlapping = events.filter((e) => e.ph === "X" && e.dur > 2000 && e.ts < to && e.ts + e.dur > from)
      .sort((a, b) => a.ts - b.ts);
    for (const e of overlapping)
      console.log(`  +${ms(e.ts)} ${(e.dur / 1000).toFixed(1)} ms  ${threads[e.pid + ":" + e.tid] || e.tid}  ${e.cat}  ${e.name}` +
        (e.args && Object.keys(e.args).length ? "  " + JSON.stringify(e.args).slice(0, 160) : ""));
  }
  console.log(`\n${fired.length} animation frames traced`);
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
  await site.close();
}
