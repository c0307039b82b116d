// Measures the web build in headless Chromium against the reference server on 127.0.0.1:
//   transfer   bytes the page loads over the network, as sent (compressed), on a first visit
//   first      the first painted frame of the lobby after navigation, first visit and again
//   idle CPU   CPU time of all the browser's processes while the lobby sits idle, in % of a core,
//              with its music playing and with the page's audio suspended
//   match      the same while a match runs untouched (its timer and hint going), by process kind,
//              with the game's frames over that time: main-thread work per frame (input, engine
//              step, drawing), the time between its animation frames (one over 25 ms missed a
//              display slot), partial and full draws; and the frames from the stage's tap until
//              the match shows (the first uploads of its pictures)
//   frame      main-thread time of a match frame while it is played (taps on the board)
//
// Each screen is measured in a browser of its own (a fresh profile: the first visit is cold), by
// default 1280 x 720 CSS pixels at device scales 1 and 2; SORVANE_MEASURE_VIEW=<width>x<height>@<scale>
// (several separated by commas) measures others.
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
const VIEWS = (process.env.SORVANE_MEASURE_VIEW || "1280x720@1,1280x720@2").split(",").map((v) => {
  const m = /^(\d+)x(\d+)@(\d+(?:\.\d+)?)$/.exec(v.trim());
  if (!m) throw new Error(`SORVANE_MEASURE_VIEW: "${v}" is not <width>x<height>@<scale>`);
  return { width: Number(m[1]), height: Number(m[2]), deviceScaleFactor: Number(m[3]), hasTouch: true };
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = await startServer(serverExe, site, out);
let browser;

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
// The kind of each process of the browser: "browser", "renderer", "gpu-process", "utility" (the
// audio service among them).
const kinds = () => new Map(browserPids().map((pid) => {
  try {
    const kind = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, "utf8"));
    return [pid, kind ? kind[1] : "browser"];
  } catch { return [pid, "gone"]; }
}));
// % of a core spent by all the browser's processes over `ms`, and by each kind of process.
async function cpuWindow(ms) {
  const kind = kinds(), t0 = ticks(), w0 = Date.now();
  await sleep(ms);
  const t1 = ticks(), seconds = (Date.now() - w0) / 1000;
  const byKind = {};
  for (const [pid, t] of t1) {
    const k = kind.get(pid) || "new";
    byKind[k] = (byKind[k] || 0) + t - (t0.get(pid) || 0);
  }
  const percent = (t) => +((100 * t / hz) / seconds).toFixed(1);
  return { total: percent(spent(t0, t1)), byKind: Object.fromEntries(Object.entries(byKind).map(([k, t]) => [k, percent(t)])) };
}
// Several windows, the median kept (by the total): other work on the machine shows up in single ones.
async function medianCpu(n, ms) {
  const v = [];
  for (let k = 0; k < n; k++) v.push(await cpuWindow(ms));
  v.sort((a, b) => a.total - b.total);
  return { median: v[Math.floor(n / 2)].total, byKind: v[Math.floor(n / 2)].byKind, windows: v.map((w) => w.total) };
}
// The machine's load while measuring (other work inflates every figure).
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).map(Number);

async function visit(VIEW, context, bypassServiceWorker = false) {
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

// The game's own account of its frames since the last reset (WebBackend's frame report).
const frameReport = (page) => page.evaluate(() => JSON.parse(Module.ccall("kavro_web_frame_report", "string", [], [])));
const resetFrames = (page) => page.evaluate(() => Module.ccall("kavro_web_frame_reset", null, [], []));

async function measureView(VIEW) {
  const box = letterbox(VIEW.width, VIEW.height);
  const results = { loadBefore: load() };
  const context = browser.defaultBrowserContext();
  const cold = await visit(VIEW, context);
  // The browser does not report the bytes of streamed bodies (the program, the packed data), so
  // they are counted where they leave: every file the server sent in full during the first
  // visit, at the size it goes out compressed to a browser (its .br copy, else its .gz copy;
  // the server compresses text itself to about the same size), plus the headers.
  const sent = server.log().slice(logStart).map((l) => / GET (\S+) http=200/.exec(l)).filter(Boolean).map((m) => m[1]);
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
  await sleep(10000);
  results.idleCpuPercentWithMusic = await medianCpu(3, 5000);
  await cold.page.evaluate(() => Module.SDL2.audioContext.suspend());
  await sleep(3000);
  results.idleCpuPercentSilent = await medianCpu(3, 5000);
  await cold.page.evaluate(() => Module.SDL2.audioContext.resume());
  await cold.page.close();
  const warm = await visit(VIEW, context);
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
  // From the stage's tap until the match's start popup is up: the match's scene is made and its
  // pictures are first drawn (and uploaded).
  await resetFrames(page);
  await tap(at.subStage1); await sleep(2200); await waitFor("matchStart", 20);
  await sleep(1000);
  results.enteringMatch = await frameReport(page);
  await tap(at.start); await sleep(3000);
  // The match left to run: its clock counts down, the hint comes after a while without taps.
  await resetFrames(page);
  results.idleMatchCpu = await medianCpu(3, 5000);
  results.idleMatchFrames = await frameReport(page);
  await resetFrames(page);
  for (const [c, r] of taps.slice(0, 4)) { await tap(cell(c, r)); await sleep(300); }
  results.playedMatchFrames = await frameReport(page);
  const frames = await page.evaluate(async () => {
    const pick = (p) => Module.ccall("kavro_web_frame_ms", "number", ["number"], [p]);
    return { p50: pick(50), p95: pick(95), max: pick(100) };
  });
  results.matchFrameMs = Object.fromEntries(Object.entries(frames).map(([k, v]) => [k, +v.toFixed(2)]));
  const name = `${VIEW.width}x${VIEW.height}@${VIEW.deviceScaleFactor}`;
  writeFileSync(join(out, `match-${name}.png`), Buffer.from(await page.screenshot({ type: "png" })));
  results.loadAfter = load();
  return [name, results];
}

const all = {};
let logStart = 0;
try {
  for (const view of VIEWS) {
    browser = await launchBrowser();
    logStart = server.log().length;
    try {
      const [name, results] = await measureView(view);
      all[name] = results;
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.stop();
}
writeFileSync(join(out, "measurements.json"), JSON.stringify(all, null, 2) + "\n");
console.log(JSON.stringify(all, null, 2));
