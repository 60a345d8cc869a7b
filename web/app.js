// The page around the game: downloads the code and the data with a real progress bar,
// starts the game, shows "tap to play" until the first tap (which starts the sound and
// asks for fullscreen), and registers the service worker that makes the game work offline.
"use strict";
(function () {
  const files = { wasm: "starward.wasm", data: "starward.data", js: "starward.js" };
  const progress = document.getElementById("progress");
  const status = document.getElementById("status");
  const loading = document.getElementById("loading");
  const start = document.getElementById("start");

  function fail(message) {
    loading.classList.add("hidden");
    start.classList.add("hidden");
    document.getElementById("error-text").textContent = message;
    document.getElementById("error").classList.remove("hidden");
  }

  // Fetches every file at once, reporting the bytes received against the sizes the
  // server announced (the service worker's cached copies announce them too).
  async function download(names) {
    const responses = await Promise.all(names.map((n) => fetch(n)));
    for (const r of responses) if (!r.ok) throw new Error(r.url + ": " + r.status);
    const total = responses.reduce((sum, r) => sum + Number(r.headers.get("Content-Length") || 0), 0);
    let received = 0;
    const show = () => {
      const share = total > 0 ? Math.min(1, received / total) : 0;
      progress.style.width = (share * 100).toFixed(1) + "%";
      status.textContent = "Loading… " + Math.round(share * 100) + "%";
    };
    return Promise.all(responses.map(async (r) => {
      const reader = r.body.getReader();
      const chunks = [];
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        received += value.length;
        show();
      }
      const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
      let at = 0;
      for (const c of chunks) { out.set(c, at); at += c.length; }
      return out.buffer;
    }));
  }

  // The first tap on "tap to play" is the user gesture that lets the sound start and the
  // page go fullscreen; the game's own handler does both, inside this event.
  function waitForTap() {
    start.classList.remove("hidden");
    const go = (event) => {
      event.preventDefault();
      event.stopPropagation();
      start.classList.add("hidden");
      if (Module._starward_gesture) Module._starward_gesture();
      document.getElementById("canvas").focus();
    };
    start.addEventListener("touchend", go, { once: true });
    start.addEventListener("click", go, { once: true });
  }

  window.Module = {
    canvas: document.getElementById("canvas"),
    locateFile: (path) => path,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onGameReady: () => {
      Module.readyAt = performance.now();  // since the navigation started
      loading.classList.add("hidden");
      waitForTap();
    },
    onAbort: (what) => fail("The game stopped: " + what),
    // The run ended (a replay's end, or a bad start): its exit code, for the tests.
    onGameOver: (code) => { Module.exitCode = code; },
  };

  download([files.wasm, files.data]).then(([wasm, data]) => {
    status.textContent = "Starting…";
    Module.wasmBinary = wasm;
    Module.getPreloadedPackage = () => data;
    const script = document.createElement("script");
    script.src = files.js;
    script.onerror = () => fail("Could not load " + files.js);
    document.body.appendChild(script);
  }).catch((e) => fail("Could not load the game (" + e.message + "). Check the connection and reload."));

  // No pinch zoom, double-tap zoom or pull-to-refresh on the game.
  for (const type of ["gesturestart", "dblclick"]) document.addEventListener(type, (e) => e.preventDefault());
  document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });
  document.addEventListener("contextmenu", (e) => e.preventDefault());

  if ("serviceWorker" in navigator && location.protocol !== "file:")
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("no offline copy: " + e.message));
})();
