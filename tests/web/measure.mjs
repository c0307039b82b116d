// Measures the web build in headless Chromium against the reference server on 127.0.0.1:
//   transfer   bytes the page loads over the network, as sent (compressed), on a first visit
//   first      the first painted frame of the lobby after navigation, first visit and again
//   idle CPU   CPU time of all the browser's processes while the lobby sits idle, in % of a core,
//              with its music playing and with the page's audio suspended
//   frame      main-thread time of a match frame (input, engine step, drawing) while playing
//
//   node measure.mjs <sorvane-game-server> <web site folder> [output folder]
import { readFileSync, mkdirSync, writeFileSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import { execFileSync } from "node:child_process";
import { startServer, launchBrowser, letterbox } from "./harness.mjs";
import { at, look, cell, taps } from "./screens.mjs";
import { decodePng, rgbAt, near } from "./png.mjs";

const [serverExe, site, outArg] = process.argv.slice(2);
const out = resolve(outArg || "web-measure");
mkdirSync(out, { recursive: true });
// SORVANE_MEASURE_VIEW=<width>x<height>@<scale> measures another screen (1280x720@2 unless told).
const [, vw, vh, vs] = /^(\d+)x(\d+)@(\d+(?:\.\d+)?)$/.exec(process.env.SORVANE_MEASURE_VIEW || "1280x720@2") ||
                       [, 1280, 720, 2];
const VIEW = { width: Number(vw), height: Number(vh), deviceScaleFactor: Number(vs), hasTouch: true };
const box = letterbox(VIEW.width, VIEW.height);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = await startServer(serverExe, site, out);
const browser = await launchBrowser();
const results = {};

// Every process of the browser: its own and its descendants.
function browserPids() {
  const root = browser.process().pid;
  const children = new Map();
  for (const line of execFileSync("ps", ["-e", "-o", "pid=,ppid="], { encoding: "utf8" }).trim().split("\n")) {
    const [pid, ppid] = line.trim().split(/\s+/).map(Number);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
  }
  const all = [];
  const walk = (p) => { all.push(p); for (const c of children.get(p) || []) walk(c); };
  walk(root);
  return all;
}
// CPU ticks of each process of the browser.
const ticks = () => new Map(browserPids().flatMap((pid) => {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
    return [[pid, Number(fields[11]) + Number(fields[12])]];
  } catch { return []; }
}));
// Ticks spent between two samples (a process that ended meanwhile is not counted).
const spent = (before, after) => [...after].reduce((sum, [pid, t]) => sum + t - (before.get(pid) || 0), 0);
const hz = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());

async function visit(context, bypassServiceWorker = false) {
  const page = await context.newPage();
  await page.setViewport(VIEW);
  // Served by the service worker, a response's network bytes are not the page's to count.
  await page.setBypassServiceWorker(bypassServiceWorker);
  await page.goto(server.url, { waitUntil: "load" });
  await page.waitForFunction(() => window.sorvaneFirstFrame, { timeout: 60000 });
  await sleep(1500);
  // What came over the network for the page: the document and every resource it fetched, as
  // sent (compressed), headers included.
  const loads = await page.evaluate(() =>
    performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
      .map((e) => ({ path: new URL(e.name).pathname, bytes: e.transferSize, body: e.encodedBodySize })));
  const first = await page.evaluate(() => window.sorvaneFirstFrame.pageMs);
  return { page, first, loads };
}

try {
  const context = browser.defaultBrowserContext();
  const cold = await visit(context);
  // The browser does not report the bytes of streamed bodies (the program, the packed data), so
  // they are counted where they leave: every file the server sent in full during the first
  // visit, at the size it goes out compressed to a browser (its .br copy, else its .gz copy;
  // the server compresses text itself to about the same size), plus the headers.
  const sent = server.log().map((l) => / GET (\S+) http=200/.exec(l)).filter(Boolean).map((m) => m[1]);
  const wire = (path) => {
    const file = join(site, path.endsWith("/") ? path + "index.html" : path);
    for (const f of [file + ".br", file + ".gz", file]) { try { return statSync(f).size + 300; } catch {} }
    return 0;
  };
  results.transferFiles = Object.fromEntries(sent.map((p) => [p, wire(p)]));
  results.transferBytes = Object.values(results.transferFiles).reduce((a, b) => a + b, 0);
  results.firstFrameColdMs = Math.round(cold.first);
  // The lobby (its login form) left alone: what the browser's processes spend, with the lobby's
  // music playing and with the page's audio suspended.
  const cpu = async (ms) => {
    const t0 = ticks(), w0 = Date.now();
    await sleep(ms);
    return +((100 * spent(t0, ticks()) / hz) / ((Date.now() - w0) / 1000)).toFixed(2);
  };
  // Several windows, the median kept: other work on the machine shows up in single ones.
  const median = async (n, ms) => {
    const v = [];
    for (let k = 0; k < n; k++) v.push(await cpu(ms));
    v.sort((a, b) => a - b);
    return { median: v[Math.floor(n / 2)], windows: v };
  };
  await sleep(10000);
  results.idleCpuPercentWithMusic = await median(3, 5000);
  await cold.page.evaluate(() => Module.SDL2.audioContext.suspend());
  await sleep(3000);
  results.idleCpuPercentSilent = await median(3, 5000);
  await cold.page.evaluate(() => Module.SDL2.audioContext.resume());
  await cold.page.close();
  const warm = await visit(context);
  results.firstFrameWarmMs = Math.round(warm.first);
  const page = warm.page;

  // A match: the guest's way in, then taps on the board while the frames are timed.
  const tap = async (p) => { const [x, y] = box.toPage(...p); await page.touchscreen.tap(x, y); };
  const waitFor = async (key, seconds) => {
    const [x, y, rgb, tol] = look[key];
    const deadline = Date.now() + seconds * 1000;
    while (Date.now() < deadline) {
      const image = decodePng(Buffer.from(await page.screenshot({ type: "png" })));
      const s = VIEW.deviceScaleFactor;
      if (near(rgbAt(image, box.toPage(x, y)[0] * s, box.toPage(x, y)[1] * s), rgb, tol)) return;
      await sleep(200);
    }
    throw new Error(`${key} never showed`);
  };
  await tap(at.guest); await waitFor("lobby", 20);
  await tap(at.gameStart); await waitFor("grade", 10);
  await tap(at.grade3); await waitFor("menu", 10);
  await tap(at.mainStages); await waitFor("mainStage", 10);
  await tap(at.stage1); await waitFor("subStage", 10);
  await tap(at.subStage1); await sleep(2200); await waitFor("matchStart", 20);
  await tap(at.start); await sleep(1500);
  for (const [c, r] of taps.slice(0, 4)) { await tap(cell(c, r)); await sleep(300); }
  const frames = await page.evaluate(async () => {
    const pick = (p) => Module.ccall("kavro_web_frame_ms", "number", ["number"], [p]);
    return { p50: pick(50), p95: pick(95), max: pick(100) };
  });
  results.matchFrameMs = Object.fromEntries(Object.entries(frames).map(([k, v]) => [k, +v.toFixed(2)]));
  writeFileSync(join(out, "match.png"), Buffer.from(await page.screenshot({ type: "png" })));
} finally {
  await browser.close();
  await server.stop();
}
writeFileSync(join(out, "measurements.json"), JSON.stringify(results, null, 2) + "\n");
console.log(JSON.stringify(results, null, 2));
