// Measures a first visit of the web build on a slow school network: a fresh Chromium profile
// (nothing cached, no service worker yet) against the reference server on 127.0.0.1, with the
// network throttled as Chromium's DevTools do (by default 1.6 Mbit/s each way, 150 ms a round
// trip; also for the service worker, whose requests share the school's line in reality). It
// reports when the first frame was drawn after navigation, and every request: when it ended,
// its bytes on the wire and its coding.
//
//   node first-visit.mjs <sorvane-game-server> <web site folder> [output folder]
//
// SORVANE_NETWORK=<kbit/s>@<round trip ms> measures another network; SORVANE_VISIT_AFTER_MS
// keeps watching this long after the first frame (the downloads that follow it; 20000).
import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { startServer, launchBrowser, untilQuietly, quietly } from "./harness.mjs";

const [serverExe, site, outArg] = process.argv.slice(2);
if (!site) {
  console.error("usage: node first-visit.mjs <sorvane-game-server> <site folder> [output folder]");
  process.exit(2);
}
const out = resolve(outArg || "web-first-visit");
mkdirSync(out, { recursive: true });
const [, kbit, rtt] = /^(\d+)@(\d+)$/.exec(process.env.SORVANE_NETWORK || "1600@150") || [, 1600, 150];
const conditions = { offline: false, latency: Number(rtt), downloadThroughput: (Number(kbit) * 1000) / 8,
                     uploadThroughput: (Number(kbit) * 1000) / 8 };
const afterMs = Number(process.env.SORVANE_VISIT_AFTER_MS || 20000);
const VIEW = { width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: true };

const server = await startServer(serverExe, site, out);
const browser = await launchBrowser();
const requests = new Map(); // request id -> what is known of it
let wallStart = 0;

// Throttles one target's network and records its requests.
async function watch(session, origin) {
  session.on("Network.requestWillBeSent", (e) => {
    requests.set(e.requestId, { origin, path: new URL(e.request.url).pathname, startedMs: Date.now() - wallStart });
  });
  session.on("Network.responseReceived", (e) => {
    const r = requests.get(e.requestId);
    if (!r) return;
    const headers = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
    r.status = e.response.status;
    r.coding = headers["content-encoding"] || "";
    r.fromCache = !!(e.response.fromDiskCache || e.response.fromServiceWorker);
  });
  session.on("Network.loadingFinished", (e) => {
    const r = requests.get(e.requestId);
    if (!r) return;
    r.wireBytes = e.encodedDataLength;
    r.endedMs = Date.now() - wallStart;
  });
  await session.send("Network.enable");
  await session.send("Network.emulateNetworkConditions", conditions);
}

const results = { network: `${kbit} kbit/s, ${rtt} ms round trip` };
try {
  // A service worker's requests are its own target's: throttled and watched as well.
  browser.on("targetcreated", async (target) => {
    if (target.type() !== "service_worker") return;
    try { await watch(await target.createCDPSession(), "service worker"); } catch {}
  });
  const page = await browser.newPage();
  await page.setViewport(VIEW);
  await watch(await page.createCDPSession(), "page");
  wallStart = Date.now();
  await page.goto(server.url, { waitUntil: "domcontentloaded", timeout: 120000 });
  if (!(await untilQuietly(page, "!!window.sorvaneFirstFrame", 120000))) throw new Error("no first frame in 120 s");
  const first = await quietly(page, "window.sorvaneFirstFrame");
  results.firstFrameMs = Math.round(first.navigationMs ?? first.pageMs);
  results.firstFrameWallMs = Date.now() - wallStart;
  await new Promise((r) => setTimeout(r, afterMs));
  const byFirstFrame = (r) => r.endedMs !== undefined && r.endedMs <= results.firstFrameWallMs;
  const list = [...requests.values()].filter((r) => r.endedMs !== undefined)
    .sort((a, b) => a.endedMs - b.endedMs);
  results.requests = list.map((r) => ({ ...r, beforeFirstFrame: byFirstFrame(r) }));
  const sum = (rs) => rs.reduce((a, r) => a + (r.wireBytes || 0), 0);
  results.wireBytesBeforeFirstFrame = sum(list.filter(byFirstFrame));
  results.wireBytesTotal = sum(list);
  results.loadingBar = await quietly(page, "document.querySelector('#bar > div').style.width");
} finally {
  await browser.close();
  await server.stop();
}
writeFileSync(join(out, "first-visit.json"), JSON.stringify(results, null, 2) + "\n");
console.log(JSON.stringify(results, null, 2));
