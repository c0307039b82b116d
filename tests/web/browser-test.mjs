// The game's web build in headless Chromium against the reference game server on 127.0.0.1, played
// with touch events as a pupil would: a guest logs in, picks grade 3, main stage 1, sub stage 1,
// starts the match, taps fruit until a quiz opens and answers it; then, in a fresh browser
// profile, a pupil types a Korean id through the input method's composition events and logs in.
// Then the table of phone and tablet viewports is played by touch (touch-table.mjs), and the page
// around the game is checked: its service worker (also on a network that never answers), the
// server notice, the turn notice, the name, the device's store (kept across a reload, missing,
// and a storage that never answers).
// Every screen is waited for by a probe colour, kept as a screenshot and checked loosely by its
// pixels; the server's request log must show each request once (a tap never counts twice).
//
//   node browser-test.mjs <sorvane-game-server> <web site folder> <output folder>
import { mkdirSync, writeFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { join, resolve } from "node:path";
import { decodePng, rgbAt, near, count, dark, saturated, changed } from "./png.mjs";
import { startServer, launchBrowser, letterbox, quietly, untilQuietly, quietShot } from "./harness.mjs";
import { at, look, lobbyTitle, board, cell, taps, musicLabel } from "./screens.mjs";
import { playTouchTable } from "./touch-table.mjs";

const [serverExe, site, outArg] = process.argv.slice(2);
if (!outArg) {
  console.error("usage: node browser-test.mjs <sorvane-game-server> <site folder> <output folder>");
  process.exit(2);
}
const out = resolve(outArg);
mkdirSync(out, { recursive: true });
for (const f of ["game-server.log", "console.log"]) rmSync(join(out, f), { force: true });

const name = "web_browser_test";
let failures = 0;
const note = (t) => console.log(`${name}: ${t}`);
const fail = (t) => { console.error(`${name}: FAIL: ${t}`); failures++; };
const started = Date.now();
const seconds = () => ((Date.now() - started) / 1000).toFixed(1);

// The page: a landscape tablet-sized screen at twice the pixel density.
const VIEW = { width: 1280, height: 720, deviceScaleFactor: 2, hasTouch: true, isMobile: false };
const box = letterbox(VIEW.width, VIEW.height);
const toImage = (x, y) => box.toPage(x, y).map((v) => v * VIEW.deviceScaleFactor);
const imageRect = (x, y, w, h) => {
  const [ix, iy] = toImage(x, y);
  const s = box.scale * VIEW.deviceScaleFactor;
  return { x: Math.round(ix), y: Math.round(iy), w: Math.round(w * s), h: Math.round(h * s) };
};

const restarted = [];
const pupil = { id: "하늘01", password: "sorvane-77", name: "김하늘", grade: 4 };
const server = await startServer(serverExe, site, out, [pupil]);
note(`server at ${server.url}`);
const browser = await launchBrowser();
const consoleLines = [];
const shots = [];

async function openPage(context) {
  const page = await context.newPage();
  await page.setViewport(VIEW);
  page.on("console", (m) => consoleLines.push(`[${m.type()}] ${m.text()}`));
  page.on("pageerror", (e) => { consoleLines.push(`[pageerror] ${e.message}`); fail(`page error: ${e.message}`); });
  await page.goto(server.url, { waitUntil: "load" });
  if (!(await untilQuietly(page, "!!window.sorvaneFirstFrame", 60000))) throw new Error("the game drew no frame in 60 s");
  return page;
}

async function snap(page) {
  return decodePng(await quietShot(page));
}

async function touch(page, where) {
  const [x, y] = box.toPage(...at[where] || where);
  await page.touchscreen.tap(x, y);
}

function probe(image, key) {
  const [x, y, rgb, tol] = look[key];
  return near(rgbAt(image, ...toImage(x, y)), rgb, tol);
}

// Waits up to `limit` seconds for the screen `key`, keeps it as `file`.png and returns it.
async function awaitScreen(page, file, key, limit) {
  const deadline = Date.now() + limit * 1000;
  let image;
  while (Date.now() < deadline) {
    image = await snap(page);
    if (probe(image, key)) {
      await new Promise((r) => setTimeout(r, 500)); // a fade or a slide may still be under way
      const buffer = await quietShot(page);
      image = decodePng(buffer);
      if (probe(image, key)) {
        writeFileSync(join(out, `${file}.png`), buffer);
        shots.push({ file, image });
        note(`${file}: on screen after ${seconds()} s`);
        return image;
      }
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  writeFileSync(join(out, `${file}.png`), await quietShot(page));
  const [x, y, rgb] = look[key];
  throw new Error(`${file} never showed: reference pixel (${x}, ${y}) is rgb ${rgbAt(image, ...toImage(x, y))}, ` +
                  `not ${rgb}; the last screen is ${join(out, file + ".png")}`);
}

async function keep(page, file) {
  const buffer = await quietShot(page);
  writeFileSync(join(out, `${file}.png`), buffer);
  const image = decodePng(buffer);
  shots.push({ file, image });
  return image;
}

const requests = (path) => server.log().filter((l) => l.includes(` POST /api/${path} `));

try {
  // ---- a guest plays up to a quiz ------------------------------------------------------------
  const guestContext = await browser.createBrowserContext();
  const page = await openPage(guestContext);
  const first = await quietly(page, "window.sorvaneFirstFrame");
  note(`first frame ${Math.round(first.pageMs)} ms after navigation`);
  const canvas = await quietly(page, `(() => {
    const c = document.getElementById("canvas");
    return { width: c.width, height: c.height, css: c.getBoundingClientRect().width };
  })()`);
  note(`canvas ${canvas.width} x ${canvas.height} pixels for ${canvas.css} CSS pixels`);
  if (canvas.width !== VIEW.width * VIEW.deviceScaleFactor)
    fail(`the canvas has ${canvas.width} pixels across, not ${VIEW.width * VIEW.deviceScaleFactor} (sharp at the device's density)`);
  // Read without a gesture: the enforced autoplay policy keeps audio suspended until a tap.
  const audioState = () => quietly(page, "window.SorvaneAudio.state()");
  const audioBefore = await audioState();

  await awaitScreen(page, "login", "login", 30);
  await touch(page, "guest");
  // Read at once: once the page has been tapped, any later resume() would start the audio,
  // whatever the tap itself did.
  const audioAfter = (await untilQuietly(page, "window.SorvaneAudio.state() === 'running'", 3000)) ? "running" : await audioState();
  await awaitScreen(page, "lobby", "lobby", 20);
  note(`audio: ${audioBefore} before the first touch, ${audioAfter} after it`);
  if (audioBefore !== "suspended") fail(`audio is ${audioBefore} before any touch (the autoplay policy is not enforced?)`);
  if (audioAfter !== "running") fail(`audio is ${audioAfter} after the first touch`);
  await touch(page, "gameStart");
  await awaitScreen(page, "grade-popup", "grade", 10);
  await touch(page, "grade3");
  await awaitScreen(page, "menu-popup", "menu", 10);
  await touch(page, "mainStages");
  await awaitScreen(page, "main-stage-popup", "mainStage", 10);
  await touch(page, "stage1");
  await awaitScreen(page, "sub-stage-popup", "subStage", 10);
  await touch(page, "subStage1");
  await new Promise((r) => setTimeout(r, 2200)); // the lobby fades out, the match fades in
  await awaitScreen(page, "match-start", "matchStart", 20);
  await touch(page, "start");
  await new Promise((r) => setTimeout(r, 600));
  const boardImage = await keep(page, "board");

  // Taps until the quiz board comes down (every fifth scoring tap in a row opens one): each tap
  // goes to a fruit with a neighbour of its own colour, read from the screen, so it scores.
  // A cell's fruit as the test reads it: the most common hue (in 20-degree steps) of the
  // saturated pixels over the middle of the cell, or null (a stone, an empty cell). One pixel is
  // not enough: an orange's white segments and a strawberry's yellow seeds would read as another
  // fruit, and a tap on a lone fruit resets the run of scoring taps a quiz needs.
  const hueOf = ([r, g, b]) => {
    const max = Math.max(r, g, b), min = Math.min(r, g, b), d = max - min;
    if (d === 0) return 0;
    const h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
    return (h * 60 + 360) % 360;
  };
  const fruitAt = (image, c, r) => {
    const [cx, cy] = cell(c, r);
    const votes = new Map();
    let counted = 0;
    for (let dy = -40; dy <= 40; dy += 8)
      for (let dx = -40; dx <= 40; dx += 8) {
        const rgb = rgbAt(image, ...toImage(cx + dx, cy + dy));
        if (!saturated(...rgb)) continue;
        const bin = Math.round(hueOf(rgb) / 20) % 18;
        votes.set(bin, (votes.get(bin) || 0) + 1);
        counted++;
      }
    if (counted < 20) return null;
    let best = null;
    for (const [bin, n] of votes) if (best === null || n > votes.get(best)) best = bin;
    return best;
  };
  const pickGroup = (image) => {
    for (let r = 5; r >= 0; r--)
      for (let c = 0; c < 6; c++) {
        const here = fruitAt(image, c, r);
        if (here === null) continue;
        for (const [dc, dr] of [[1, 0], [0, -1]]) {
          const there = c + dc < 6 && r + dr >= 0 ? fruitAt(image, c + dc, r + dr) : null;
          if (there === here) return [c, r];
        }
      }
    return taps[tapped % taps.length];
  };
  // The board as the test reads it (the fruit under every cell); equal twice in a row once the
  // falls and refills have ended, which on a loaded machine takes longer than on an idle one.
  const boardColours = (image) => {
    const out = [];
    for (let r = 0; r < 6; r++) for (let c = 0; c < 6; c++) out.push(fruitAt(image, c, r));
    return out;
  };
  const settled = async () => {
    let last = boardColours(await snap(page));
    const until = Date.now() + 4000;
    while (Date.now() < until) {
      await new Promise((res) => setTimeout(res, 200));
      const image = await snap(page);
      const now = boardColours(image);
      if (now.every((fruit, i) => fruit === last[i])) return image;
      last = now;
    }
    return snap(page);
  };
  let tapped = 0, quiz = null;
  while (tapped < 40 && !quiz) {
    const [c, r] = pickGroup(await settled());
    await touch(page, cell(c, r));
    tapped++;
    const deadline = Date.now() + 1500;
    while (Date.now() < deadline && !quiz) {
      await new Promise((res) => setTimeout(res, 250));
      if (probe(await snap(page), "quiz")) quiz = true;
    }
  }
  if (!quiz) {
    await keep(page, "no-quiz");
    throw new Error(`no quiz opened after ${tapped} taps on the board (the last screen: no-quiz.png)`);
  }
  note(`quiz opened after ${tapped} taps`);
  const quizImage = await awaitScreen(page, "quiz", "quiz", 5);
  const questionInk = count(quizImage, imageRect(420, 300, 1080, 180), dark);
  note(`quiz: ${questionInk} text pixels in the question`);
  await touch(page, "answer");
  await new Promise((r) => setTimeout(r, 900));
  const answered = await keep(page, "quiz-answered");
  if (changed(quizImage, answered, imageRect(370, 235, 1180, 610)) < 2000)
    fail("answering the quiz changed nothing on its board");

  // Another tab in front: the game's time and sound pause, and go on when it is back.
  const other = await guestContext.newPage();
  const linesBefore = consoleLines.length;
  await other.bringToFront();
  await new Promise((r) => setTimeout(r, 1500));
  const hiddenAudio = await page.evaluate(() => [document.visibilityState, Module.SDL2.audioContext.state]);
  await page.bringToFront();
  await new Promise((r) => setTimeout(r, 1000));
  const shownAudio = await page.evaluate(() => [document.visibilityState, Module.SDL2.audioContext.state]);
  await other.close();
  note(`hidden tab: ${hiddenAudio.join(", ")}; shown again: ${shownAudio.join(", ")}`);
  const since = consoleLines.slice(linesBefore);
  if (!since.some((l) => l.includes("the page is hidden; game time and audio are paused")) ||
      !since.some((l) => l.includes("the page is shown again; game time and audio go on")))
    fail("the game did not pause while its tab was hidden and go on when it was shown");
  if (hiddenAudio[1] !== "suspended" || shownAudio[1] !== "running")
    fail(`the page's audio was ${hiddenAudio[1]} while hidden and ${shownAudio[1]} when shown again`);

  // ---- a pupil types a Korean id through the input method ----------------------------------
  const pupilContext = await browser.createBrowserContext();
  const pupilPage = await openPage(pupilContext);
  await awaitScreen(pupilPage, "pupil-login", "login", 30);
  const cdp = await pupilPage.createCDPSession();
  await touch(pupilPage, "idField");
  await pupilPage.waitForFunction(() => document.activeElement && document.activeElement.id === "ime", { timeout: 5000 });
  const idBox = await pupilPage.evaluate(() => document.activeElement.type);
  // 하늘 as a Korean input method sends it: ㅎ, 하, 한, then 하 committed and 느, 늘 composed.
  for (const text of ["ㅎ", "하", "한"])
    await cdp.send("Input.imeSetComposition", { text, selectionStart: text.length, selectionEnd: text.length });
  const composing = await keep(pupilPage, "pupil-composing");
  await cdp.send("Input.insertText", { text: "하" });
  for (const text of ["ㄴ", "느", "늘"])
    await cdp.send("Input.imeSetComposition", { text, selectionStart: text.length, selectionEnd: text.length });
  await cdp.send("Input.insertText", { text: "늘" });
  await pupilPage.keyboard.type("01");
  await touch(pupilPage, "passwordField");
  const secretBox = await pupilPage.waitForFunction(() => document.activeElement && document.activeElement.type === "password",
                                                    { timeout: 5000 }).then(() => "password", () => pupilPage.evaluate(() => document.activeElement && document.activeElement.type));
  note(`pupil: the id field types into a ${idBox} box, the password field into a ${secretBox} box`);
  if (idBox !== "text") fail(`the id field types into a ${idBox} box, not a text box (the Korean keyboard)`);
  if (secretBox !== "password") fail(`the password field types into a ${secretBox} box, not a password box`);
  await pupilPage.keyboard.type(pupil.password);
  await new Promise((r) => setTimeout(r, 300));
  const typed = await keep(pupilPage, "pupil-typed");
  const pupilLogin = shots.find((x) => x.file === "pupil-login").image;
  const composed = changed(pupilLogin, composing, imageRect(660, 425, 520, 80));
  note(`pupil: the composition changed ${composed} pixels of the id field`);
  if (composed < 300) fail(`the composition "한" is not shown in the id field (${composed} pixels changed)`);
  const idInk = count(typed, imageRect(660, 425, 520, 80), dark);
  note(`pupil: ${idInk} text pixels in the id field`);
  if (idInk < 300) fail(`the id field shows only ${idInk} text pixels after typing`);
  await touch(pupilPage, "login");
  await new Promise((r) => setTimeout(r, 1500));
  await keep(pupilPage, "pupil-logged-in");

  // ---- checks ----------------------------------------------------------------------------------
  const log = server.log();
  const logins = requests("game/login");
  note(`server: ${logins.length} game/login, ${requests("game/userInfo").length} game/userInfo`);
  if (logins.length !== 2) fail(`the server saw ${logins.length} game/login requests, not 2 (one guest, one pupil)`);
  if (!logins[0] || !/ code=1 /.test(logins[0])) fail(`the guest's login was not accepted: ${logins[0]}`);
  const userNo = (line) => (/ code=1 userNo=(\d+)/.exec(line || "") || [])[1];
  if (!userNo(logins[1]) || userNo(logins[1]) === userNo(logins[0]))
    fail(`the pupil's login was not accepted as the pupil's account: ${logins[1]}`);
  if (requests("game/userInfo").length !== 1) fail("the guest's game start should send one game/userInfo");
  const userInfos = requests("game/userInfo").length;
  for (const file of ["/", "/sorvane.js", "/sorvane.wasm", "/sorvane.data"])
    if (!log.some((l) => l.includes(`GET ${file} http=200`))) fail(`the server did not serve ${file}`);
  const errors = log.filter((l) => /http=5\d\d|code=-/.test(l));
  if (errors.length) fail(`the server answered with errors: ${errors.join(" | ")}`);
  if (log.some((l) => l.includes(pupil.password))) fail("the pupil's password reached the server's log");

  const area = shots[0].image.width * shots[0].image.height;
  for (let k = 1; k < shots.length; k++) {
    const a = shots[k - 1], b = shots[k];
    // The pupil's typing and a quiz's answer mark change only a part; they are checked there.
    if (b.file.startsWith("pupil-") || b.file === "quiz-answered") continue;
    const n = changed(a.image, b.image);
    if (n < area / 100) fail(`${b.file}.png differs from ${a.file}.png in only ${n} pixels`);
  }
  const lobby = shots.find((s) => s.file === "lobby").image;
  const ink = count(lobby, imageRect(...lobbyTitle), dark);
  note(`lobby: ${ink} title text pixels`);
  if (ink < 2000) fail(`the lobby's Korean title has only ${ink} text pixels`);
  const fruit = count(boardImage, imageRect(...board), saturated);
  note(`board: ${fruit} strongly coloured pixels`);
  if (fruit < (imageRect(...board).w * imageRect(...board).h) / 5) fail(`the board has only ${fruit} fruit pixels`);
  if (questionInk < 500) fail(`the quiz's question has only ${questionInk} text pixels`);
  if (consoleLines.some((l) => l.startsWith("[error]") || l.includes("[error]"))) fail("the game logged errors (console.log)");

  // ---- the page around the game ------------------------------------------------------------
  // The service worker keeps the app shell for a poor network.
  const shell = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const cache = await caches.open("sorvane-shell-v2");
    return { controlled: !!navigator.serviceWorker.controller, wasm: !!(await cache.match("sorvane.wasm")),
             data: !!(await cache.match("sorvane.data")) };
  });
  note(`service worker: controls the page ${shell.controlled}, keeps sorvane.wasm ${shell.wasm}, sorvane.data ${shell.data}`);
  if (!shell.controlled || !shell.wasm || !shell.data) fail("the service worker does not keep the app shell");
  // A phone held upright is asked, in Korean, to turn.
  const phone = await pupilContext.newPage();
  await phone.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await phone.goto(server.url, { waitUntil: "load" });
  const turn = await phone.evaluate(() => ({ shown: getComputedStyle(document.getElementById("turn")).display !== "none",
                                             text: document.getElementById("turn").textContent }));
  await phone.screenshot({ path: join(out, "portrait.png") });
  if (!turn.shown || !turn.text.includes("가로로")) fail(`a phone held upright is not asked to turn it (${JSON.stringify(turn)})`);
  await phone.close();
  // One name: the tab, the manifest and the screens call the game the same.
  const names = await pupilPage.evaluate(async () => ({
    title: document.title, manifest: await (await fetch("manifest.webmanifest")).json() }));
  const screenName = "과일 낱말 퍼즐";
  note(`name: tab "${names.title}", manifest "${names.manifest.name}" / "${names.manifest.short_name}"`);
  if (names.title !== screenName || names.manifest.name !== screenName || names.manifest.short_name !== screenName)
    fail(`the tab, the manifest and the screens do not name the game the same ("${screenName}")`);
  for (const icon of names.manifest.icons)
    if (/maskable/.test(icon.purpose || "") && !/maskable/.test(icon.src))
      fail(`the manifest offers ${icon.src} (transparent corners) as a maskable icon`);

  // "게임 종료" ends the game: it says goodbye to the server and the page says it has finished.
  // The pupil starts the game first (game/userInfo gives the user number the goodbye names).
  await touch(pupilPage, "gameStart");
  await awaitScreen(pupilPage, "pupil-grade-popup", "grade", 10);
  await touch(pupilPage, "gradeClose");
  await awaitScreen(pupilPage, "pupil-lobby", "lobby", 10);
  const oversBefore = requests("game/over").length;
  await touch(pupilPage, "gameFinish");
  // The game asks first ("정말 끝낼까요?"); "예" ends it.
  await awaitScreen(pupilPage, "pupil-quit-question", "quitQuestion", 10);
  await touch(pupilPage, "quitYes");
  const finished = await pupilPage.waitForFunction(() => document.getElementById("finished").classList.contains("shown"),
                                                   { timeout: 10000 }).then(() => true, () => false);
  await new Promise((r) => setTimeout(r, 1000));
  await keep(pupilPage, "finished");
  note(`game finish: the page says so ${finished}, game/over ${requests("game/over").length - oversBefore} more`);
  if (!finished) fail("after \"게임 종료\" the page does not say the game has finished");
  if (requests("game/over").length <= oversBefore) fail("the server saw no game/over after \"게임 종료\"");
  if (requests("game/userInfo").length !== userInfos + 1) fail("the pupil's game start should send one game/userInfo");
  // ---- phones and tablets, by touch ------------------------------------------------------
  await playTouchTable(browser, server.url, out, note, fail);

  // What the game keeps on the device outlives a reload: the music switched off in the lobby's
  // sound panel is still off when the page comes back (the store's folder lives in IndexedDB).
  const storeContext = await browser.createBrowserContext();
  const storePage = await openPage(storeContext);
  await awaitScreen(storePage, "store-login", "login", 30);
  await touch(storePage, "guest");
  await awaitScreen(storePage, "store-lobby", "lobby", 20);
  await touch(storePage, "sound");
  const musicOn = await awaitScreen(storePage, "store-music-on", "soundPanel", 10);
  await touch(storePage, "soundMusic");
  await new Promise((r) => setTimeout(r, 500));
  const musicOff = await keep(storePage, "store-music-off");
  // The store as the browser keeps it (emscripten's IDBFS: one database named after the folder).
  const storedStore = () => storePage.evaluate(async () => {
    const dbs = (await indexedDB.databases()).map((d) => d.name).filter((n) => n && n.endsWith("/Sorvane"));
    if (!dbs.length) return null;
    const db = await new Promise((ok, no) => { const r = indexedDB.open(dbs[0]); r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error); });
    try {
      const entry = await new Promise((ok, no) => {
        const r = db.transaction("FILE_DATA").objectStore("FILE_DATA").get(dbs[0] + "/Sorvane.store");
        r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error);
      });
      return entry && entry.contents ? { text: new TextDecoder().decode(entry.contents), timestamp: +entry.timestamp } : null;
    } finally { db.close(); }
  });
  const storedMusic = async () => {
    const m = /Sound\.Music=(\w+)/.exec((await storedStore())?.text || "");
    return m ? m[1] : null;
  };
  let stored = null;
  for (const until = Date.now() + 5000; Date.now() < until && stored !== "False";) {
    stored = await storedMusic();
    if (stored !== "False") await new Promise((r) => setTimeout(r, 100));
  }
  note(`store: the browser's storage says Sound.Music=${stored} after the switch`);
  if (stored !== "False") fail(`the music switch did not reach the browser's storage (Sound.Music=${stored})`);
  const storeLines = consoleLines.length;
  await storePage.reload({ waitUntil: "load" });
  await storePage.waitForFunction(() => window.sorvaneFirstFrame, { timeout: 60000 });
  await awaitScreen(storePage, "store-reloaded", "login", 30);
  if (!consoleLines.slice(storeLines).some((l) => l.includes("the device store was read from the browser's storage")))
    fail("after the reload the game did not say it read its store from the browser's storage");
  await touch(storePage, "guest");
  await awaitScreen(storePage, "store-lobby-again", "lobby", 20);
  await touch(storePage, "sound");
  const musicAgain = await awaitScreen(storePage, "store-music-again", "soundPanel", 10);
  const label = imageRect(...musicLabel);
  const switched = changed(musicOn, musicOff, label), kept = changed(musicOff, musicAgain, label),
        back = changed(musicOn, musicAgain, label);
  note(`store: the music label changed ${switched} pixels when switched; after the reload ${kept} from "off", ${back} from "on"`);
  if (switched < 100) fail(`switching the music off changed only ${switched} pixels of its label`);
  if (kept * 4 > switched || back * 2 < switched) fail("after the reload the sound panel no longer says the music is off");
  await touch(storePage, "soundClose");
  // A storage that never answers (its open request stays pending): the game starts after its
  // wait without the stored folder, says so in the log and to the pupil, and what the storage
  // holds stays as it was, also after a changed setting.
  const storeBefore = await storedStore();
  const hungPage = await storeContext.newPage();
  await hungPage.setViewport(VIEW);
  const hungLines = [];
  hungPage.on("console", (m) => hungLines.push(m.text()));
  hungPage.on("pageerror", (e) => fail(`page error with a silent storage: ${e.message}`));
  await hungPage.evaluateOnNewDocument(() => { IDBFactory.prototype.open = function () { return {}; }; });
  await hungPage.goto(server.url, { waitUntil: "load" });
  if (!(await untilQuietly(hungPage, "!!window.sorvaneFirstFrame", 60000))) throw new Error("with a silent storage the game never started");
  await awaitScreen(hungPage, "hung-login", "login", 30);
  const storageNotice = await quietly(hungPage, `(() => { const n = document.getElementById("storage");
    return n.classList.contains("shown") ? n.textContent : ""; })()`);
  await touch(hungPage, "guest");
  await awaitScreen(hungPage, "hung-lobby", "lobby", 20);
  await touch(hungPage, "sound");
  await awaitScreen(hungPage, "hung-sound", "soundPanel", 10);
  await touch(hungPage, "soundMusic");
  await new Promise((r) => setTimeout(r, 1000));
  await hungPage.close(); // a hidden, closed page would save now
  const storeAfter = await storedStore();
  const saidNoAnswer = hungLines.filter((l) => l.includes("the browser's storage did not answer")).length;
  note(`silent storage: ${saidNoAnswer} log line(s), notice "${storageNotice}", store kept ${JSON.stringify(storeAfter) === JSON.stringify(storeBefore)}`);
  if (saidNoAnswer !== 1) fail(`with a silent storage the game should say so once: ${hungLines.filter((l) => l.includes("WebPersistentFolder")).join(" | ")}`);
  if (!storageNotice.includes("불러오지 못했어요")) fail("with a silent storage the pupil is not told in Korean");
  if (!storeBefore || JSON.stringify(storeAfter) !== JSON.stringify(storeBefore))
    fail(`what the storage held was changed while it did not answer: ${JSON.stringify(storeBefore)} -> ${JSON.stringify(storeAfter)}`);
  await storeContext.close();
  // Without IndexedDB (as in some private windows) the game starts all the same and keeps its
  // store in memory: one line says so, a changed setting says nothing more.
  const privateContext = await browser.createBrowserContext();
  const privatePage = await privateContext.newPage();
  await privatePage.setViewport(VIEW);
  const privateLines = [];
  privatePage.on("console", (m) => privateLines.push(`[${m.type()}] ${m.text()}`));
  privatePage.on("pageerror", (e) => fail(`page error without IndexedDB: ${e.message}`));
  await privatePage.evaluateOnNewDocument(() => Object.defineProperty(window, "indexedDB", { get: () => undefined }));
  await privatePage.goto(server.url, { waitUntil: "load" });
  await privatePage.waitForFunction(() => window.sorvaneFirstFrame, { timeout: 60000 });
  await awaitScreen(privatePage, "private-login", "login", 30);
  await touch(privatePage, "guest");
  await awaitScreen(privatePage, "private-lobby", "lobby", 20);
  await touch(privatePage, "sound");
  await awaitScreen(privatePage, "private-sound", "soundPanel", 10);
  await touch(privatePage, "soundMusic");
  await new Promise((r) => setTimeout(r, 500));
  const saidSo = privateLines.filter((l) => l.includes("offers no IndexedDB")).length;
  const storageErrors = privateLines.filter((l) => l.includes("WebPersistentFolder") && !l.includes("offers no IndexedDB"));
  note(`without IndexedDB: ${saidSo} line(s) say so, ${storageErrors.length} other storage lines`);
  if (saidSo !== 1 || storageErrors.length) fail(`without IndexedDB the game should say so once: ${privateLines.filter((l) => l.includes("WebPersistentFolder")).join(" | ")}`);
  await privateContext.close();

  // The server goes away: the next request says so in Korean, in a strip that taps pass through.
  const downPage = await openPage(pupilContext);
  await awaitScreen(downPage, "server-login", "login", 30);
  const port = Number(new URL(server.url).port);
  await server.stop();
  await touch(downPage, "guest");
  const down = await downPage.waitForFunction(() => document.getElementById("server").classList.contains("shown"),
                                              { timeout: 15000 }).then(() => true, () => false);
  await keep(downPage, "server-down");
  const notice = await downPage.evaluate(() => {
    const n = document.getElementById("server");
    const r = n.getBoundingClientRect();
    return { text: n.textContent.replace(/\s+/g, " ").trim(), events: getComputedStyle(n).pointerEvents,
             top: r.top, bottom: r.bottom, left: r.left, right: r.right };
  });
  note(`server down: notice shown ${down}: "${notice.text}", CSS rows ${Math.round(notice.top)}..${Math.round(notice.bottom)}, ` +
       `pointer-events ${notice.events}`);
  if (!down || !notice.text.includes("서버")) fail("no Korean notice when the game server cannot be reached");
  if (!notice.text.includes("선생님")) fail("the server notice does not say what the pupil can do");
  if (notice.events !== "none") fail("the server notice catches taps");
  // It covers no button and no board row: 게임 종료 / 나가기 (top left), pause (top right) and the
  // board's top row (reference pixels).
  const [nx0, ny0] = box.fromPage(notice.left, notice.top), [nx1, ny1] = box.fromPage(notice.right, notice.bottom);
  for (const [name, [x, y, w, h]] of [["게임 종료", [40, 40, 340, 120]], ["pause", [1677, 28, 150, 150]], ["the board", board]])
    if (nx0 < x + w && nx1 > x && ny0 < y + h && ny1 > y)
      fail(`the server notice (reference ${Math.round(nx0)},${Math.round(ny0)} .. ${Math.round(nx1)},${Math.round(ny1)}) covers ${name}`);
  // A network that accepts connections and never answers: a new page starts from the kept copy.
  const silent = createServer((socket) => { silentSockets.push(socket); });
  const silentSockets = [];
  await new Promise((r) => silent.listen(port, "127.0.0.1", r));
  const slowPage = await pupilContext.newPage();
  await slowPage.setViewport(VIEW);
  const opened = Date.now();
  await slowPage.goto(server.url, { waitUntil: "load", timeout: 30000 });
  const loadingShown = await slowPage.evaluate(() => getComputedStyle(document.getElementById("loading")).display !== "none" ||
                                                     !!window.sorvaneFirstFrame);
  const started = await untilQuietly(slowPage, "!!window.sorvaneFirstFrame", 30000);
  const startedIn = ((Date.now() - opened) / 1000).toFixed(1);
  note(`silent network (${silentSockets.length} connections taken, none answered): the page ` +
       `${started ? `started from the kept copy in ${startedIn} s` : "did not start in 30 s"}, loading notice shown meanwhile ${loadingShown}`);
  if (!silentSockets.length) fail("the silent network was never asked: the check proves nothing");
  if (!started) fail("on a network that never answers, the service worker did not answer from its copy");
  if (!loadingShown) fail("the loading notice was not shown while the page waited");
  await slowPage.close();
  for (const socket of silentSockets) socket.destroy();
  await new Promise((r) => silent.close(r));
  // The server is back: the notice leaves by itself.
  const again = await startServer(serverExe, site, out, [], port);
  restarted.push(again);
  const gone = await downPage.waitForFunction(() => !document.getElementById("server").classList.contains("shown"),
                                              { timeout: 20000 }).then(() => true, () => false);
  note(`server back: the notice ${gone ? "left" : "stayed"}`);
  if (!gone) fail("the server notice stayed after the server answered again");
} catch (e) {
  fail(e.message);
} finally {
  writeFileSync(join(out, "console.log"), consoleLines.join("\n") + "\n");
  await browser.close();
  await server.stop();
  for (const s of restarted) await s.stop();
}

if (failures) {
  console.error(`${name}: ${failures} check(s) failed after ${seconds()} s; screenshots and logs in ${out}`);
  process.exit(1);
}
note(`passed in ${seconds()} s; screenshots in ${out}`);
