// What the browser test and the measurements share: the reference game server serving the web
// build on a free port of 127.0.0.1 (its request log kept), headless Chromium from the system
// (never a downloaded one), and the mapping from the game's 1920 x 1080 screen to the page.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, createWriteStream, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

export function findChromium() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {}
  }
  throw new Error("no Chromium on PATH (scripts/setup.sh installs Debian's chromium)");
}

// Starts `server serve` on a free port; resolves with {url, log(), stop()}.
// `port` 0 takes any free one.
export async function startServer(serverExe, site, outDir, extraAccounts = [], port = 0) {
  const work = mkdtempSync(join(tmpdir(), "sorvane-web-test-"));
  const db = join(work, "game-server.db");
  for (const a of extraAccounts)
    execFileSync(serverExe, ["add-account", "--db", db, "--id", a.id, "--password", a.password,
                             "--name", a.name, "--grade", String(a.grade)], { stdio: "pipe" });
  const logPath = join(outDir, "game-server.log");
  const logFile = createWriteStream(logPath, { flags: "a" });
  const child = spawn(serverExe, ["serve", "--db", db, "--port", String(port), "--web-root", site],
                      { stdio: ["ignore", "pipe", "pipe"] });
  child.stderr.pipe(logFile);
  const url = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("the game server did not start in 10 s")), 10000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) { clearTimeout(timer); resolve(m[1] + "/"); }
    });
    child.on("exit", (code) => reject(new Error(`the game server ended with ${code}`)));
  });
  return {
    url,
    log: () => readFileSync(logPath, "utf8").split("\n").filter(Boolean),
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill("SIGTERM");
      await new Promise((r) => (child.exitCode !== null ? r() : child.on("exit", r)));
      rmSync(work, { recursive: true, force: true });
    },
  };
}

export async function launchBrowser() {
  return puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args: ["--no-sandbox", "--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
           "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
           // As a tablet's browser does: no sound until a gesture that carries the user's
           // activation (this Chromium enforces this policy; "user-gesture-required" it does not).
           "--autoplay-policy=document-user-activation-required"],
  });
}

// Evaluates `expression` in the page without giving it a user gesture: puppeteer's evaluate,
// waitForFunction and screenshot give the page one, which would let it start its audio without
// a tap. Until the first tap, the page is read and pictured only through these.
const sessions = new WeakMap();
async function sessionOf(page) {
  let session = sessions.get(page);
  if (!session) {
    session = await page.createCDPSession();
    sessions.set(page, session);
  }
  return session;
}
export async function quietly(page, expression) {
  const session = await sessionOf(page);
  const reply = await session.send("Runtime.evaluate",
                                   { expression, awaitPromise: true, returnByValue: true, userGesture: false });
  if (reply.exceptionDetails) throw new Error(`${expression}: ${reply.exceptionDetails.text}`);
  return reply.result.value;
}
// A PNG of the page in device pixels (or of `clip` in CSS pixels, with `scale`), taken without a
// user gesture (puppeteer's screenshot gives the page one) and without resizing the page.
export async function quietShot(page, clip) {
  // The page's own session: the device scale it emulates holds in that session only.
  const session = page._client();
  const options = { format: "png", captureBeyondViewport: false };
  if (clip) options.clip = { scale: 1, ...clip };
  const reply = await session.send("Page.captureScreenshot", options);
  return Buffer.from(reply.data, "base64");
}
// Polls `expression` quietly until it is truthy; false after `timeoutMs`.
export async function untilQuietly(page, expression, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await quietly(page, expression).catch(() => false)) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}

// Reference pixels (1920 x 1080, top-left origin) to CSS pixels of a page of this size, through
// the same letterbox the game draws with.
export function letterbox(width, height) {
  const scale = Math.min(width / 1920, height / 1080);
  const x0 = (width - 1920 * scale) / 2, y0 = (height - 1080 * scale) / 2;
  return { scale, toPage: (x, y) => [x0 + x * scale, y0 + y * scale],
           fromPage: (x, y) => [(x - x0) / scale, (y - y0) / scale] };
}
