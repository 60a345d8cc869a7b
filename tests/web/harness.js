// What every browser test needs: the site served from build/web on 127.0.0.1 (a small
// static server inside the test process, so the network can be cut per page), Debian's
// Chromium started headless by puppeteer-core (one for all the test files when run.js
// started it, else one per file), and touch helpers that send several fingers at once
// through the DevTools protocol.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import os from "node:os";
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";

const types = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".css": "text/css",
  ".png": "image/png", ".webmanifest": "application/manifest+json", ".data": "application/octet-stream",
};

export function serve(root) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    const file = path.join(root, url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end("not found");
      return;
    }
    const body = fs.readFileSync(file);
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
      "Content-Length": body.length, "Cache-Control": "no-cache" });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    server, url: "http://127.0.0.1:" + server.address().port + "/", close: () => new Promise((r) => server.close(r)),
  })));
}

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", "command -v " + name]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error("no chromium on PATH (apt-get install chromium, or set CHROMIUM)");
}

// A waitForFunction is one DevTools call that lasts as long as its wait (mission 1 to its win
// takes minutes on a 2-core machine): the calls may take as long as the longest test.
const protocolTimeout = 900000;

export async function launch(userDataDir) {
  const args = ["--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--autoplay-policy=no-user-gesture-required", "--enable-unsafe-swiftshader",
    // Only the test server resolves: a page the game opens (the privacy policy) goes nowhere.
    "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"];
  // Chromium refuses to start as root with its sandbox; users' runs keep it.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir, protocolTimeout });
}

// The Chromium the tests share: run.js starts one and hands its address over in
// STARWARD_BROWSER_WS; a test file run on its own starts its own. release() disconnects from
// the shared one, or closes the own one and removes its profile. Every test opens a fresh
// browser context of its own (browser.createBrowserContext()), so no two see each other's
// storage, service worker or caches.
export async function sharedBrowser() {
  const ws = process.env.STARWARD_BROWSER_WS;
  if (ws) {
    const browser = await puppeteer.connect({ browserWSEndpoint: ws, protocolTimeout });
    return { browser, release: () => browser.disconnect() };
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "starward-chromium-"));
  const browser = await launch(dir);
  return { browser, release: async () => {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  } };
}

// A phone: touch, mobile viewport, its pixel ratio.
export async function phone(page, width, height, dpr) {
  await page.emulate({ viewport: { width, height, deviceScaleFactor: dpr, isMobile: true, hasTouch: true,
    isLandscape: width > height }, userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile Starward-test" });
}

export async function waitReady(page, timeout = 60000) {
  await page.waitForFunction(() => window.Module && Module.readyAt > 0, { timeout });
  return page.evaluate(() => Module.readyAt);
}

// Fingers: [{id, x, y}] in CSS pixels; type touchStart / touchMove / touchEnd.
export async function touch(cdp, type, points) {
  await cdp.send("Input.dispatchTouchEvent", { type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })) });
}

export async function tap(cdp, x, y) {
  await touch(cdp, "touchStart", [{ id: 1, x, y }]);
  await touch(cdp, "touchEnd", []);
}

// Frames: waits until the game has drawn n more frames.
export async function frames(page, n, timeout = 60000) {
  const start = await page.evaluate(() => Module.starwardStats.frames);
  await page.waitForFunction((s, k) => Module.starwardStats.frames >= s + k, { timeout, polling: 50 }, start, n);
}

export function storedInt(page, key) {
  return page.evaluate((k) => {
    const v = localStorage.getItem("starward:" + k);
    return v && v.startsWith("i:") ? Number(v.slice(2)) : null;
  }, key);
}

// The game's own view of itself (see app/web_main.cpp).
export async function state(page) {
  return JSON.parse(await page.evaluate(() => Module.ccall("starward_state", "string", [], [])));
}

export async function scene(page) {
  return page.evaluate(() => Module.ccall("starward_scene", "string", [], []));
}

// Centre of an active widget in CSS pixels, or null.
export async function widget(page, name) {
  const text = await page.evaluate((n) => Module.ccall("starward_widget_center", "string", ["string"], [n]), name);
  if (!text) return null;
  const [x, y] = text.split(" ").map(Number);
  return { x, y };
}

export async function waitWidget(page, name, timeout = 30000) {
  await page.waitForFunction((n) => Module.ccall("starward_widget_center", "string", ["string"], [n]) !== "",
    { timeout, polling: 100 }, name);
  return widget(page, name);
}

export async function waitScene(page, name, timeout = 30000) {
  await page.waitForFunction((n) => Module.ccall("starward_scene", "string", [], []) === n,
    { timeout, polling: 100 }, name);
}

// The canvas as a PNG, read by the page itself straight after the game has drawn a frame
// (an animation-frame callback asked for now runs after the game's own in the next frame).
// Unlike a DevTools screenshot it costs the frame only the copy: page.screenshot() has the
// browser's UI thread encode the whole page (100-150 ms on this machine), and while it does,
// no frame is started, a stall that the frame intervals of a timed test would blame on the game.
export async function canvasShot(page) {
  const base64 = await page.evaluate(() => new Promise((resolve, reject) => requestAnimationFrame(() => {
    document.getElementById("canvas").toBlob(async (blob) => {
      if (!blob) return reject(new Error("the canvas gave no picture"));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = "";
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      resolve(btoa(text));
    }, "image/png");
  })));
  return Buffer.from(base64, "base64");
}

// How many distinct colours a screenshot has (decoded by the browser itself); a flat or
// blank picture has a handful.
export async function distinctColours(browser, png) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (b64) => {
      const img = new Image();
      img.src = "data:image/png;base64," + b64;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width; c.height = img.height;
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      const seen = new Set();
      for (let i = 0; i < d.length; i += 4 * 7) seen.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
      return seen.size;
    }, Buffer.from(png).toString("base64"));
  } finally {
    await page.close();
  }
}

// The value below which this fraction of the values lies (0.5: the median).
export function quantile(values, fraction) {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? v[Math.min(v.length - 1, Math.floor(v.length * fraction))] : 0;
}

export function median(values) {
  return quantile(values, 0.5);
}
