// The browser build in headless Chromium: the page loads and shows the menu, a tap starts
// mission 1, two fingers steer and fire at once, the autopilot wins it, the balance is paid
// and survives a reload; a purchase survives closing the tab at once; phone viewports
// render; the sound is not silent; the page works offline after its first load.
// Run by ./web.sh --test (node --test, through run.js) against build/web.
//
// The tests share one Chromium, each in a browser context of its own, and run side by side
// (STARWARD_WEB_CONCURRENCY, default 2; 1 runs them one after the other) once the first test
// has timed the menu and mission 1's frames on its own (on SwiftShader a page drawing beside
// it takes its cores). Mission 18's figures are taken afterwards with nothing else running. A page is drawn at a pixel ratio of 1 unless its test is about the screen: on
// SwiftShader the cost of a frame is its pixels.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as h from "./harness.js";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../build/web");
const figures = {};
const concurrency = Math.max(1, Number(process.env.STARWARD_WEB_CONCURRENCY || 2));
let site;
let shared;
// Resolved once the menu and mission 1 have been timed (or that test failed before).
let aloneTimed;
const aloneDone = new Promise((resolve) => { aloneTimed = resolve; });

before(async () => {
  assert.ok(fs.existsSync(path.join(root, "starward.wasm")), "build the page first: ./web.sh");
  site = await h.serve(root);
  shared = await h.sharedBrowser();
});
after(async () => {
  if (shared) await shared.release();
  await site.close();
  const out = process.env.STARWARD_WEB_FIGURES;
  console.log("figures " + JSON.stringify(figures));
  if (out) fs.writeFileSync(out, JSON.stringify(figures, null, 2) + "\n");
});

// Each test in a browser context of its own: an empty save, no service worker yet.
async function withContext(run) {
  const context = await shared.browser.createBrowserContext();
  try {
    return await run(context);
  } finally {
    await context.close();
  }
}

async function openGame(context, query = "", viewport = [915, 412, 1]) {
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  await h.phone(page, ...viewport);
  await page.goto(site.url + query);
  await h.waitReady(page);
  return page;
}

async function tapToPlay(page) {
  const cdp = await page.createCDPSession();
  await h.tap(cdp, 200, 200);
  await page.waitForSelector("#start", { hidden: true });
  return cdp;
}

// The drawing buffer's size with the render scale in use at the same moment (the resolution
// governor shrinks the canvas where frames miss their budget; ?scale= fixes it).
function canvasNow(page) {
  return page.evaluate(() => ({ size: [document.getElementById("canvas").width, document.getElementById("canvas").height],
    scale: Module.starwardRenderScale }));
}

// The canvas is its CSS size times the pixel ratio, capped at 2, times a render scale on the
// governor's grid (1, 0.875, ... down to its floor, 0.5).
async function assertCanvasFollows(page, w, hgt, dpr, message) {
  const { size, scale } = await canvasNow(page);
  assert.ok(scale >= 0.5 && scale <= 1 && Number.isInteger((1 - scale) / 0.125), `${message}: render scale ${scale}`);
  const ratio = Math.min(dpr, 2) * scale;
  assert.deepEqual(size, [Math.round(w * ratio), Math.round(hgt * ratio)], `${message} (render scale ${scale})`);
}

async function tapWidget(page, cdp, name) {
  const at = await h.waitWidget(page, name);
  await h.tap(cdp, at.x, at.y);
}

describe("the page in headless Chromium", { concurrency }, () => {
  test("menu, mission 1 by touch, a win, the balance paid and kept over a reload", { timeout: 600000 }, async () => {
    await withContext(async (context) => {
      // The menu on a phone (DPR 2), timed with no other page about.
      let page;
      let paid;
      let shots;
      try {
        page = await openGame(context, "", [915, 412, 2]);
        figures.menu_interactive_ms = await page.evaluate(() => Module.readyAt);
        await h.frames(page, 3);
        const menu = await page.screenshot();
        fs.mkdirSync(path.join(root, "../web-shots"), { recursive: true });
        fs.writeFileSync(path.join(root, "../web-shots/menu.png"), menu);
        assert.ok(await h.distinctColours(context, menu) > 200, "the menu is drawn, not a flat screen");

        // The mission at a pixel ratio of 1: the same game and touches at a quarter of the pixels.
        await h.phone(page, 915, 412, 1);
        await h.frames(page, 2);
        await assertCanvasFollows(page, 915, 412, 1, "the canvas follows the new pixel ratio");
        const cdp = await tapToPlay(page);
        const balance = (await h.state(page)).prefs.int.user_price ?? 0;
        await page.evaluate(() => {
          Object.assign(Module.starwardStats, { longest: 0, long: [], work: [], render: [], intervals: [] });
          Module.starwardMissionStart = performance.now();
          Module.starwardMissionFrame = Module.starwardStats.frames;
        });
        await tapWidget(page, cdp, "start_button");
        await h.waitScene(page, "one_way");

        // Two fingers at once: the left thumb pushes the stick up and right, the right holds fire.
        const stick = await h.waitWidget(page, "joystick_0");
        const fire = await h.waitWidget(page, "fire_button_0");
        await h.touch(cdp, "touchStart", [{ id: 11, x: stick.x, y: stick.y }]);
        await h.touch(cdp, "touchStart", [{ id: 11, x: stick.x, y: stick.y }, { id: 12, x: fire.x, y: fire.y }]);
        for (let i = 1; i <= 5; ++i) {
          await h.touch(cdp, "touchMove", [{ id: 11, x: stick.x + 8 * i, y: stick.y - 8 * i }, { id: 12, x: fire.x, y: fire.y }]);
          await h.frames(page, 1);
        }
        await h.frames(page, 20);
        const held = await h.state(page);
        const knob = await h.widget(page, "joystick_knob_0");
        assert.ok(knob.x > stick.x + 5 && knob.y < stick.y - 5, "the stick's knob follows the thumb up and right");
        assert.equal(held.pointers_down, 2, "both fingers are down at once");
        await h.touch(cdp, "touchEnd", []);
        const played = held.sounds.map((s) => s.name);
        assert.ok(played.length > 0, "the match plays sounds");
        // Inside the timed frames: the page's own picture of its canvas (see canvasShot).
        shots = await h.canvasShot(page);
        fs.writeFileSync(path.join(root, "../web-shots/match.png"), shots);

        // The sound is not silent: the mixer's output as Web Audio received it.
        const peak = await page.evaluate(() => Module.starwardAudio && Module.starwardAudio.peak);
        figures.audio_peak = peak;
        assert.ok(peak > 0.01, "the page's audio output is not silent (peak " + peak + ")");

        // The autopilot flies the rest with the same controls.
        assert.equal(await page.evaluate(() => Module._starward_set_autopilot(1)), 1);
        await h.waitWidget(page, "win_panel", 480000);
        figures.longest_frame_mission_1_ms = await page.evaluate(() => Module.starwardStats.longest);
        // The frame interval on SwiftShader is mostly the software rasteriser; the stalls the
        // game itself causes are its wasm work per frame.
        const mission = await page.evaluate(() => ({ long: Module.starwardStats.long || [], work: Module.starwardStats.work,
          intervals: Module.starwardStats.intervals }));
        figures.long_frames_mission_1 = mission.long.length;
        figures.frame_interval_p50_mission_1_ms = h.quantile(mission.intervals, 0.5);
        figures.frame_interval_p95_mission_1_ms = h.quantile(mission.intervals, 0.95);
        figures.frames_mission_1 = mission.intervals.length;
        if (mission.long.length) {
          console.log("frames over 50 ms in mission 1: " + JSON.stringify(mission.long));
          // What the GPU was asked to build or take for the first time during the match (new
          // draw states, uploads, targets at a new canvas size), by frame: a software GPU spends
          // that in the frames that follow.
          const events = await page.evaluate(() => (Module.starwardGpuEvents || [])
            .filter((e) => e.frame > Module.starwardMissionFrame).map((e) => e.frame + " " + e.what));
          console.log("mission 1 from frame " + (await page.evaluate(() => Module.starwardMissionFrame)) +
            "; first on the GPU: " + JSON.stringify(events));
        }
        // Every draw state of the match was drawn in the menu before it: a software GPU (and
        // many phones' drivers) builds the code for a state at its first draw, tens of
        // milliseconds that must not fall into the match.
        const firstDrawn = await page.evaluate(() => (Module.starwardGpuEvents || [])
          .filter((e) => e.frame > Module.starwardMissionFrame && e.what.startsWith("first draw:")).map((e) => e.what));
        assert.deepEqual(firstDrawn, [], "the match draws only states the menu has drawn");
        figures.longest_work_mission_1_ms = Math.max(...mission.work);
        figures.median_work_mission_1_ms = h.median(mission.work);
        figures.median_long_frame_mission_1_ms = h.median(mission.long.map((f) => f.ms));
        fs.writeFileSync(path.join(root, "../web-shots/win.png"), await page.screenshot());
        // The score is paid when the win panel's buttons come up, a moment after the panel.
        await page.waitForFunction((b) => {
          const v = localStorage.getItem("starward:user_price");
          return v !== null && v.startsWith("i:") && Number(v.slice(2)) > b;
        }, { timeout: 120000, polling: 100 }, balance).catch(() => {});
        paid = await h.storedInt(page, "user_price");
        assert.ok(paid > balance, "the win pays the balance: " + balance + " -> " + paid);
      } finally {
        aloneTimed();
      }

      await page.reload();
      await h.waitReady(page);
      assert.equal((await h.state(page)).prefs.int.user_price, paid, "the reloaded game reads the new balance");
      // Checked last: the check opens a page of its own, which hides the game's.
      assert.ok(await h.distinctColours(context, shots) > 200, "the match's picture is drawn, not a flat screen");
    });
  });

  // The hangar at half the canvas's resolution: the taps still land on their buttons.
  test("a purchase survives closing the tab straight after it", { timeout: 360000 }, async () => {
    await aloneDone;
    await withContext(async (context) => {
      let page = await openGame(context);
      await page.evaluate(() => localStorage.setItem("starward:user_price", "i:5000"));
      await page.goto(site.url + "?scene=load_out&scale=0.5");
      await h.waitReady(page);
      const cdp = await tapToPlay(page);
      assert.deepEqual(await canvasNow(page), { size: [458, 206], scale: 0.5 });
      await tapWidget(page, cdp, "next_ship_button");
      await h.frames(page, 10);
      await tapWidget(page, cdp, "buy_ship_button");
      await page.close();  // no frame after the tap's own
      page = await openGame(context);
      const prefs = (await h.state(page)).prefs.int;
      assert.equal(prefs.ship_kestrel_owned, 1, "the ship is owned");
      assert.equal(prefs.user_price, 2500, "and paid for");
    });
  });

  test("the privacy page opens in a new tab from the tap itself (no popup block)", { timeout: 300000 }, async () => {
    await aloneDone;
    await withContext(async (context) => {
      const page = await openGame(context, "?scene=setting");
      const cdp = await tapToPlay(page);
      await tapWidget(page, cdp, "game_tab_button");
      await h.waitWidget(page, "privacy_policy_button");
      const opened = context.waitForTarget((t) => t.url().includes("starward.invalid/privacy"), { timeout: 20000 });
      await tapWidget(page, cdp, "privacy_policy_button");
      const target = await opened;
      assert.equal(target.type(), "page");
      const log = (await h.state(page)).log.join("\n");
      assert.ok(!/could not|refused|blocked/i.test(log), log);
    });
  });

  test("a hidden page pauses the match and is silent", { timeout: 300000 }, async () => {
    await aloneDone;
    await withContext(async (context) => {
      const page = await openGame(context, "?scene=one_way", [915, 412, 1]);
      await tapToPlay(page);
      await h.frames(page, 30);
      assert.equal((await h.state(page)).time_scale, 1);
      const other = await context.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.visibilityState === "hidden");
      await page.waitForFunction(() => Module.starwardAudio.context.state === "suspended");
      await page.bringToFront();
      await page.waitForFunction(() => document.visibilityState === "visible");
      await h.frames(page, 3);
      assert.equal((await h.state(page)).time_scale, 0, "the match waits on its pause panel");
      assert.ok(await h.widget(page, "pause_panel"), "the pause panel is up");
    });
  });

  test("phone viewports render in landscape; portrait asks to turn the phone; no text is cut off", { timeout: 600000 }, async () => {
    await aloneDone;
    await withContext(async (context) => {
      const cutOff = (page) => page.evaluate(() => Module.ccall("starward_cut_off_texts", "string", [], []));
      for (const [w, hgt, dpr] of [[915, 412, 2], [915, 412, 3], [412, 915, 2], [412, 915, 3]]) {
        const page = await openGame(context, "", [w, hgt, dpr]);
        await h.frames(page, 2);
        const shot = await page.screenshot();
        fs.writeFileSync(path.join(root, `../web-shots/menu-${w}x${hgt}@${dpr}.png`), shot);
        await assertCanvasFollows(page, w, hgt, dpr, `menu at ${w}x${hgt}@${dpr}`);
        const rotate = await page.$eval("#rotate", (e) => getComputedStyle(e).display);
        assert.equal(rotate, w > hgt ? "none" : "flex");
        if (w > hgt) assert.ok(await h.distinctColours(context, shot) > 200);
        assert.equal(await cutOff(page), "", `menu at ${w}x${hgt}@${dpr}`);
        // The match's HUD on the same screen.
        await page.goto(site.url + "?scene=one_way");
        await h.waitReady(page);
        await h.frames(page, 3);
        fs.writeFileSync(path.join(root, `../web-shots/match-${w}x${hgt}@${dpr}.png`), await page.screenshot());
        assert.equal(await cutOff(page), "", `match at ${w}x${hgt}@${dpr}`);
        await page.close();
      }
      // Turning an open page (no reload): the canvas is measured again, the pixel ratio too;
      // once with the scale the governor picks, once with the page's own fixed scale, which
      // the governor leaves alone.
      for (const [query, fixed] of [["", null], ["?scale=1", 1]]) {
        const page = await openGame(context, query, [915, 412, 2]);
        for (const [w, hgt, dpr] of [[412, 915, 3], [915, 412, 1], [915, 412, 2]]) {
          await h.phone(page, w, hgt, dpr);
          await h.frames(page, 2);
          await assertCanvasFollows(page, w, hgt, dpr, `turned to ${w}x${hgt}@${dpr}${query}`);
          if (fixed) assert.equal((await canvasNow(page)).scale, fixed, "a fixed scale stays");
          assert.equal(await page.$eval("#rotate", (e) => getComputedStyle(e).display), w > hgt ? "none" : "flex");
        }
        if (fixed) {
          await h.frames(page, 40);  // the governor's decisions come every 12 frames
          assert.equal((await canvasNow(page)).scale, fixed, "a fixed scale stays over many slow frames");
        }
        await page.close();
      }
    });
  });

  test("offline after the first load", { timeout: 360000 }, async () => {
    await aloneDone;
    await withContext(async (context) => {
      const page = await openGame(context);
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(async () => (await caches.keys()).length > 0 &&
        (await (await caches.open((await caches.keys())[0])).keys()).length >= 10, { polling: 200 });
      await page.setOfflineMode(true);
      await page.reload();
      await h.waitReady(page);
      await h.frames(page, 2);
      assert.ok(await h.distinctColours(context, await page.screenshot()) > 200, "the menu is drawn offline");
    });
  });

});

// Alone, after the rest: its figures are the game's own work per frame.
test("mission 18's wasm work per frame", { timeout: 480000 }, async () => {
  await withContext(async (context) => {
    const page = await openGame(context, "?scene=one_way&bot=1", [915, 412, 1]);
    await page.evaluate(() => localStorage.setItem("starward:level_no", "i:18"));
    await page.reload();
    await h.waitReady(page);
    await h.frames(page, 60);
    await page.evaluate(() => { Module.starwardStats.work = []; Module.starwardStats.render = []; });
    await h.frames(page, 300, 180000);
    const { work, render } = await page.evaluate(() => Module.starwardStats);
    const now = await h.state(page);
    assert.equal(now.scene, "one_way");
    figures.mission_18_level_no = now.prefs.int.level_no;
    figures.mission_18_work_median_ms = h.median(work);
    figures.mission_18_draw_median_ms = h.median(render);
    figures.mission_18_work_max_ms = Math.max(...work);
  });
});
