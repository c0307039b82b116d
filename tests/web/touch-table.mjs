// The game by touch on the screens of real phones and tablets (pixels and state are read without
// giving the page a user gesture, see harness.mjs): on every viewport of the table a
// fresh profile opens the game and taps, by touch only, the centres of the guest button, a
// popup's close button, pause (and the pause popup's continue) and the four corner cells of the
// board, and checks that each press did what it should. Pixels are read from small clips of the
// page around the point that matters (a full screenshot of a 2560 x 1600 screen at twice the
// density is slow), mapped through the same letterbox the game draws with.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { decodePng, rgbAt, near, changed, saturated, count } from "./png.mjs";
import { letterbox, quietly, untilQuietly, quietShot } from "./harness.mjs";
import { at, look, cell } from "./screens.mjs";

// width x height in CSS pixels at a device scale; `turned`: opened upright, then turned sideways;
// `webgl: false`: a browser without WebGL (the software renderer draws).
export const VIEWPORTS = [
  { name: "844x390@3 phone", width: 844, height: 390, deviceScaleFactor: 3, isMobile: true },
  { name: "390x844@3 phone turned", width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, turned: true },
  { name: "1024x768@2 tablet", width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true },
  { name: "1280x800@2 tablet", width: 1280, height: 800, deviceScaleFactor: 2, isMobile: true },
  { name: "1366x768@1 laptop", width: 1366, height: 768, deviceScaleFactor: 1, isMobile: false },
  { name: "2560x1600@2 tablet", width: 2560, height: 1600, deviceScaleFactor: 2, isMobile: false },
  { name: "1280x800@2 without WebGL", width: 1280, height: 800, deviceScaleFactor: 2, isMobile: true, webgl: false },
];

// Reference points of the match (SvScene_MainGame): HUDCanvas/PauseButton, and
// Popup_Pause/Panel/ContinueButton.
const pauseButton = [1752, 103];
const pauseContinue = [760, 720];
const corners = [[0, 0], [5, 0], [0, 5], [5, 5]];
const CELL = 153.6;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Touch and pixels of one page at one viewport, in reference pixels.
function screenOf(page, view) {
  const box = letterbox(view.width, view.height);
  const toPage = (x, y) => box.toPage(x, y);
  return {
    box,
    async tap(x, y) {
      const [px, py] = toPage(x, y);
      await page.touchscreen.tap(px, py);
    },
    // The page's pixels over a reference rectangle, at most about `pixels` across (device
    // pixels, fewer for speed where detail does not matter).
    async clip(x, y, w, h, pixels = Infinity) {
      const [px, py] = toPage(x, y);
      const width = Math.max(1, w * box.scale), height = Math.max(1, h * box.scale);
      const scale = Math.min(1, pixels / (width * view.deviceScaleFactor));
      const clip = { x: Math.max(0, px), y: Math.max(0, py), width, height, scale };
      return decodePng(await quietShot(page, clip));
    },
    // The colour at a reference point.
    async colourAt(x, y) {
      const image = await this.clip(x - 2, y - 2, 4, 4);
      return rgbAt(image, image.width / 2, image.height / 2);
    },
    async shows(key) {
      const [x, y, rgb, tol] = look[key];
      return near(await this.colourAt(x, y), rgb, tol);
    },
    async until(test, seconds) {
      const deadline = Date.now() + seconds * 1000;
      while (Date.now() < deadline) {
        if (await test()) return true;
        await sleep(150);
      }
      return false;
    },
    // A reference rectangle that stays the same across two looks 250 ms apart (within `seconds`).
    async settledClip(rect, seconds, pixels = 240) {
      let last = await this.clip(...rect, pixels);
      const deadline = Date.now() + seconds * 1000;
      while (Date.now() < deadline) {
        await sleep(250);
        const now = await this.clip(...rect, pixels);
        if (changed(last, now) < (now.width * now.height) / 200) return now;
        last = now;
      }
      return last;
    },
  };
}

// Plays one viewport; returns the lines of what was pressed and what happened. `fail` is called
// for every press that did not do what it should.
async function playViewport(browser, url, view, out, fail) {
  const lines = [];
  const said = (t) => lines.push(t);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [], consoleLines = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => consoleLines.push(`[${m.type()}] ${m.text()}`));
  const viewport = { width: view.width, height: view.height, deviceScaleFactor: view.deviceScaleFactor,
                     isMobile: view.isMobile, hasTouch: true };
  try {
    if (view.webgl === false)
      await page.evaluateOnNewDocument(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
          return /webgl/i.test(type) ? null : getContext.call(this, type, ...rest);
        };
      });
    if (view.turned) await page.setViewport({ ...viewport, width: view.height, height: view.width });
    else await page.setViewport(viewport);
    // Until the first tap the page is read quietly (no user gesture), so audio cannot start early.
    await page.goto(url, { waitUntil: "load" });
    if (!(await untilQuietly(page, "!!window.sorvaneFirstFrame", 60000))) throw new Error("the game drew no frame in 60 s");
    if (view.turned) {
      const turnShown = "getComputedStyle(document.getElementById('turn')).display !== 'none'";
      const upright = await quietly(page, turnShown);
      await page.setViewport(viewport);
      await sleep(300);
      const turned = await quietly(page, turnShown);
      said(`held upright: turn notice ${upright ? "shown" : "NOT shown"}; turned: ${turned ? "still shown" : "gone"}`);
      if (!upright || turned) fail(`${view.name}: the turn notice is ${upright ? "" : "not "}shown upright and ${turned ? "still" : "not"} shown sideways`);
    }
    const screen = screenOf(page, view);
    // The canvas's pixels: the device's density with WebGL, its CSS size without.
    const density = view.webgl === false ? 1 : view.deviceScaleFactor;
    const [w, h] = [Math.round(view.width * density), Math.round(view.height * density)];
    const ok = await untilQuietly(page, `(c => c.width === ${w} && c.height === ${h})(document.getElementById("canvas"))`, 5000);
    const size = await quietly(page, "[document.getElementById('canvas').width, document.getElementById('canvas').height]");
    said(`canvas ${size[0]} x ${size[1]} pixels`);
    if (!ok) fail(`${view.name}: the canvas has ${size.join(" x ")} pixels, not ${view.width * density} x ${view.height * density}`);

    // Audio, read without a gesture: suspended until the first tap, running after it.
    const audio = () => quietly(page, "window.SorvaneAudio.state()");
    const audioBefore = await audio();
    if (!(await screen.until(() => screen.shows("login"), 30))) throw new Error("the login screen never showed");
    // The bars (a 4:3 tablet's top and bottom, a long phone's sides) carry the screen's edges on.
    const [x0, y0] = screen.box.toPage(0, 0);
    if (x0 >= 2 || y0 >= 2) {
      const clip = y0 >= 2 ? { x: 0, y: 0, width: view.width, height: Math.floor(y0) }
                           : { x: 0, y: 0, width: Math.floor(x0), height: view.height };
      const bar = decodePng(await quietShot(page, { ...clip, scale: 0.5 }));
      const black = count(bar, { x: 0, y: 0, w: bar.width, h: bar.height }, (r, g, b) => r + g + b < 40);
      const share = Math.round((100 * black) / (bar.width * bar.height));
      said(`the ${y0 >= 2 ? "top" : "left"} bar (${clip.width} x ${clip.height} CSS px): ${share} % black`);
      if (share > 5) fail(`${view.name}: the ${y0 >= 2 ? "top" : "left"} bar is black, not the background carried on`);
    }
    await screen.tap(...at.guest);
    // Read at once: once the page has been tapped, any later resume() would start the audio,
    // whatever the tap itself did.
    const audioAfter = (await untilQuietly(page, "window.SorvaneAudio.state() === 'running'", 3000)) ? "running" : await audio();
    const lobby = await screen.until(() => screen.shows("lobby"), 20);
    said(`tap 손님으로 하기 (guest) at its centre: ${lobby ? "the lobby opened" : "NOTHING (no lobby)"}`);
    if (!lobby) throw new Error("the guest button did nothing");
    said(`audio: ${audioBefore} before the first tap, ${audioAfter} after it`);
    if (audioBefore === "running") fail(`${view.name}: audio ran before any tap (the autoplay policy is not enforced)`);
    if (audioAfter !== "running") fail(`${view.name}: audio is ${audioAfter} after the first tap`);

    // A popup's close button.
    await screen.tap(...at.gameStart);
    if (!(await screen.until(() => screen.shows("grade"), 10))) throw new Error("게임 시작 did not open the grade popup");
    await screen.tap(...at.gradeClose);
    const closed = await screen.until(async () => !(await screen.shows("grade")) && (await screen.shows("lobby")), 10);
    said(`tap the grade popup's close button: ${closed ? "the popup closed" : "NOTHING (the popup stayed)"}`);
    if (!closed) fail(`${view.name}: the grade popup's close button did nothing`);
    if (view.webgl === false) return { lines, page, context, errors, consoleLines };

    // Into a match.
    for (const [tap, key] of [["gameStart", "grade"], ["grade3", "menu"], ["mainStages", "mainStage"], ["stage1", "subStage"]]) {
      await screen.tap(...at[tap]);
      if (!(await screen.until(() => screen.shows(key), 10))) throw new Error(`${tap} did not open ${key}`);
    }
    await screen.tap(...at.subStage1);
    if (!(await screen.until(() => screen.shows("matchStart"), 25))) throw new Error("the match's start popup never showed");
    await sleep(400);
    await screen.tap(...at.start);
    await sleep(800);

    // Pause, and its popup's continue.
    const boardRect = [502, 122, 915, 915];
    const before = await screen.settledClip(boardRect, 4);
    await screen.tap(...pauseButton);
    await sleep(600);
    const paused = await screen.clip(...boardRect, 240);
    const dimmed = changed(before, paused) > (paused.width * paused.height) / 3;
    said(`tap pause: ${dimmed ? "the pause popup opened over the board" : "NOTHING (the board is not covered)"}`);
    if (!dimmed) fail(`${view.name}: pause did nothing`);
    await screen.tap(...pauseContinue);
    await sleep(600);
    const back = await screen.settledClip(boardRect, 3);
    const resumed = changed(before, back) < (back.width * back.height) / 4;
    said(`tap the pause popup's continue: ${resumed ? "the board is back" : "NOTHING (the popup stayed)"}`);
    if (dimmed && !resumed) fail(`${view.name}: the pause popup's continue did nothing`);

    // The board's four corner cells: each tap pops the fruit's group or shakes a lone fruit. A
    // stone never answers a tap: in its place the nearest fruit of that outer column is tapped.
    for (const [c, r0] of corners) {
      await screen.settledClip(boardRect, 5); // falls and refills over: the board takes taps
      let r = r0;
      for (let k = 0; k < 6; k++) {
        const rr = r0 === 0 ? k : 5 - k;
        const [x, y] = cell(c, rr);
        if (saturated(...(await screen.colourAt(x, y + 8)))) { r = rr; break; }
      }
      const [x, y] = cell(c, r);
      const rect = [x - CELL / 2, y - CELL / 2, CELL, CELL];
      // A lone fruit shakes for under half a second, which a slow screenshot can miss: up to
      // three taps (a tap that lands elsewhere never moves the cell).
      let share = 0, tries = 0;
      while (tries < 3 && share < 4) {
        tries++;
        const still = await screen.clip(...rect, 96);
        // The board answers the press: the cell is watched while the finger is down.
        const [px, py] = screen.box.toPage(x, y);
        await page.touchscreen.touchStart(px, py);
        let moved = 0;
        const deadline = Date.now() + 1200;
        while (Date.now() < deadline && moved < (still.width * still.height) / 25)
          moved = Math.max(moved, changed(still, await screen.clip(...rect, 96)));
        await page.touchscreen.touchEnd();
        share = Math.round((100 * moved) / (still.width * still.height));
        if (share < 4) await screen.settledClip(rect, 2, 96);
      }
      const pressed = share >= 4; // a lone fruit turns by a few degrees, a group leaves
      const which = r === r0 ? `corner cell (${c}, ${r})` : `cell (${c}, ${r}) (a stone holds the corner (${c}, ${r0}))`;
      const taps = tries > 1 ? ` (tap ${tries} of 3)` : "";
      said(`tap ${which} at its centre: ${pressed ? `the fruit answered${taps}, ${share} % of the cell changed` : `NOTHING after 3 taps (${share} % changed)`}`);
      if (!pressed) fail(`${view.name}: a tap on the board's ${which} did nothing`);
    }
    return { lines, page, context, errors, consoleLines };
  } catch (e) {
    fail(`${view.name}: ${e.message}`);
    said(`stopped: ${e.message}`);
    return { lines, page, context, errors, consoleLines };
  }
}

// Plays every viewport of the table; writes a screenshot of each one's last screen.
// SORVANE_TOUCH_ONLY=<part of a name> plays only the matching viewports (for a closer look).
export async function playTouchTable(browser, url, out, note, fail) {
  const only = process.env.SORVANE_TOUCH_ONLY;
  for (const view of VIEWPORTS.filter((v) => !only || v.name.includes(only))) {
    const { lines, page, context, errors, consoleLines } = await playViewport(browser, url, view, out, fail);
    for (const e of errors) fail(`${view.name}: page error: ${e}`);
    const file = `touch-${view.name.replace(/[^0-9a-zA-Z@]+/g, "-")}`;
    await page.screenshot({ path: join(out, `${file}.png`) }).catch(() => {});
    writeFileSync(join(out, `${file}.console.log`), consoleLines.join("\n") + "\n");
    for (const line of lines) note(`${view.name}: ${line}`);
    await context.close();
  }
}
