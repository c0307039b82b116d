// The teacher's page in headless Chromium against the reference game server on 127.0.0.1, on the
// store given: a teacher logs in, makes a class, adds 25 pupils from a CSV file with one bad row
// (refused whole, with the row named), fixes it, prints the login cards to PDF; a pupil from the
// cards logs into the game with the card's password and plays a stage to its result (the game's
// own form posts: login, user information, heartbeats, the save); the roster then shows the
// cleared stage and the play time, the export is CSV with a BOM, the page fits a tablet and a
// phone, and a second teacher gets 404 on the first one's class. Screenshots go to
// <output>/screens (docs/teacher-guide.md shows them).
//
//   node teacher-test.mjs <sorvane-game-server> sqlite|postgresql <output folder> [postgresql://...]
import { spawn, execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync, rmSync, createWriteStream } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launchBrowser } from "./harness.mjs";

const [serverExe, store, outArg, pgAddress] = process.argv.slice(2);
if (!outArg || (store === "postgresql" && !pgAddress)) {
  console.error("usage: node teacher-test.mjs <sorvane-game-server> sqlite|postgresql <output folder> [postgresql://...]");
  process.exit(2);
}
const out = resolve(outArg);
const screens = join(out, "screens");
mkdirSync(screens, { recursive: true });

const name = `teacher_browser_test (${store})`;
let failures = 0;
const note = (t) => console.log(`${name}: ${t}`);
const fail = (t) => { console.error(`${name}: FAIL: ${t}`); failures++; };
const check = (ok, t) => (ok ? note(`ok: ${t}`) : fail(t));

const work = mkdtempSync(join(tmpdir(), "sorvane-teacher-test-"));
const db = store === "postgresql" ? pgAddress : join(work, "game-server.db");
const teachers = [{ id: "kim.teacher", password: "교실-비밀-2027", name: "김민지" },
                  { id: "lee.teacher", password: "other-teacher-pw", name: "이서준" }];
for (const t of teachers)
  execFileSync(serverExe, ["add-teacher", "--db", db, "--id", t.id, "--name", t.name],
               { input: t.password + "\n", stdio: ["pipe", "pipe", "pipe"] });

const logFile = createWriteStream(join(out, "game-server.log"));
const child = spawn(serverExe, ["serve", "--db", db, "--port", "0"], { stdio: ["ignore", "pipe", "pipe"] });
child.stderr.pipe(logFile);
const base = await new Promise((resolveUrl, reject) => {
  let text = "";
  const timer = setTimeout(() => reject(new Error("the game server did not start in 20 s")), 20000);
  child.stdout.on("data", (d) => {
    text += d;
    const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(text);
    if (m) { clearTimeout(timer); resolveUrl(m[1]); }
  });
  child.on("exit", (code) => reject(new Error(`the game server ended with ${code}`)));
});
note(`server at ${base}`);

const browser = await launchBrowser();
const TABLET = { width: 1024, height: 768, deviceScaleFactor: 1, hasTouch: true };
const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

async function newPage(context, view = TABLET) {
  const page = await context.newPage();
  await page.setViewport(view);
  page.on("pageerror", (e) => fail(`page error: ${e.message}`));
  page.on("console", (m) => { if (m.type() === "error") note(`console: ${m.text()}`); });
  return page;
}
const shot = (page, file, fullPage = true) => page.screenshot({ path: join(screens, file), fullPage });
async function submit(page, selector) {
  const [response] = await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click(selector)]);
  return response;
}
async function logIn(page, teacher) {
  await page.goto(`${base}/teacher/`, { waitUntil: "load" });
  await page.type("input[name=login_id]", teacher.id);
  await page.type("input[name=password]", teacher.password);
  return submit(page, "form[action='/teacher/login'] button");
}
const text = (page) => page.evaluate(() => document.body.innerText);

// A game form post, as the game sends it.
async function game(path, fields) {
  const response = await fetch(`${base}/api/game/${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams(fields).toString(),
  });
  return response.json();
}

try {
  const context = await browser.createBrowserContext();
  const page = await newPage(context);

  // Logging in.
  await page.goto(`${base}/teacher/`, { waitUntil: "load" });
  check(page.url().endsWith("/teacher/login"), "an unknown visitor is sent to the login page");
  await shot(page, "01-login.png", false);
  await page.type("input[name=login_id]", teachers[0].id);
  await page.type("input[name=password]", "wrong password");
  await submit(page, "form[action='/teacher/login'] button");
  check((await text(page)).includes("아이디 또는 비밀번호가 올바르지 않습니다."), "a wrong password is told in Korean");
  await page.$eval("input[name=login_id]", (e) => { e.value = ""; });
  await logIn(page, teachers[0]);
  check(page.url().endsWith("/teacher/classes"), "the teacher lands on the class list");
  const cookies = await page.cookies();
  const session = cookies.find((c) => c.name === "sorvane_teacher");
  check(session && session.httpOnly && session.sameSite === "Strict" && !session.secure,
        "the session cookie is HttpOnly and SameSite=Strict (Secure only behind TLS)");

  // A class.
  await page.type("input[name=name]", "4학년 2반");
  await page.type("input[name=school_year]", "2027");
  await submit(page, "form[action='/teacher/classes'] button");
  const classUrl = page.url();
  const classId = /\/teacher\/classes\/(\d+)$/.exec(classUrl)?.[1];
  check(!!classId, `the new class has its page (${classUrl})`);
  await shot(page, "02-empty-class.png");

  // 25 pupils from a CSV file with one bad row (a grade of 9 on line 14).
  const rows = [];
  for (let i = 1; i <= 25; i++) rows.push(`sol${String(i).padStart(2, "0")},4${i === 3 ? ",나무사랑7" : ""}`);
  const bad = "badgrade,9";
  const withBad = [...rows.slice(0, 12), bad, ...rows.slice(12)];
  const csvPath = join(work, "class.csv");
  writeFileSync(csvPath, "\uFEFF아이디,학년,비밀번호\r\n" + withBad.join("\r\n") + "\r\n");
  const fileInput = await page.$("input[type=file]");
  await fileInput.uploadFile(csvPath);
  await page.waitForFunction(() => document.getElementById("rows").value.includes("sol25"));
  const refused = await submit(page, "#add-pupils button");
  const refusedText = await text(page);
  check(refused.status() === 422 && refusedText.includes("14번째 줄: 학년은 1부터 6까지의 숫자로 적어 주세요."),
        "the bad row is named with its line and nothing is added");
  check(refusedText.includes("아직 학생이 없습니다."), "no pupil was added while a row was bad");
  await shot(page, "03-bad-row.png");
  // The list stays in the box: the teacher deletes the bad line and sends it again.
  await page.$eval("#rows", (box, badLine) => {
    box.value = box.value.split(/\r?\n/).filter((l) => l.trim() !== badLine).join("\n");
  }, bad);
  const added = await submit(page, "#add-pupils button");
  check(added.status() === 200, "the fixed list is added");
  const cards = await page.$$eval(".login-card", (all) => all.map((c) => ({
    id: c.querySelector(".card-id").textContent, password: c.querySelector(".card-password").textContent,
    qr: !!c.querySelector("svg path") })));
  check(cards.length === 25, `25 login cards (${cards.length})`);
  check(cards.every((c) => c.qr), "every card carries a QR code");
  check(cards[2].password === "나무사랑7", "a password given in the file is kept");
  check(cards.filter((c, i) => i !== 2).every((c) => /^([bdfghkmnprstz][aeiou]){3}[2-9]{2}$/.test(c.password)),
        "made-up passwords are short lower-case syllables and two digits");
  await shot(page, "04-cards.png", false);
  const pdf = Buffer.from(await page.pdf({ format: "A4", printBackground: true }));
  writeFileSync(join(out, "login-cards.pdf"), pdf);
  const pdfPages = (pdf.toString("latin1").match(/\/Type\s*\/Page[^s]/g) || []).length;
  check(pdf.subarray(0, 5).toString() === "%PDF-" && pdf.length > 20000 && pdfPages >= 4,
        `the printed cards are a PDF of ${pdf.length} bytes and ${pdfPages} pages (8 cards a page)`);
  await page.emulateMediaType("print");
  await shot(page, "05-cards-print.png", false);
  await page.emulateMediaType(null);

  // A pupil from the cards plays: login, user information, a heartbeat, the cleared stage.
  const pupil = cards[0];
  const login = await game("login", { gameNo: "2", loginId: pupil.id, loginPw: pupil.password });
  check(login.code === 1, `the pupil logs in with the card's password (${JSON.stringify(login)})`);
  const uuid = login.data?.uuid;
  const info = await game("userInfo", { gameNo: "2", uuid });
  check(info.code === 1, "the game reads the pupil's information");
  const userNo = info.data?.userNo;
  check((await game("over", { userNo, gameNo: "2", uuid })).code === 1, "a heartbeat is taken");
  const save = await game("prog/save", { userNo, gameNo: "2", grade: "4", stageNum: "1", level: "2", uuid });
  check(save.code === 1, `the cleared stage is saved (${JSON.stringify(save)})`);
  check((await game("over", { userNo, gameNo: "2", uuid })).code === 1, "the end of play is taken");

  // The roster shows it.
  await page.goto(classUrl, { waitUntil: "load" });
  const row = await page.$eval(`tr[data-login-id='${pupil.id}']`, (tr) => [...tr.cells].map((c) => c.textContent));
  check(row[4] === "1분" && row[5] === "1분", `play time this week and in all from the heartbeats (${row})`);
  check(row[6] === "1" && row[7] === "4학년 1-2", `the cleared stage (${row})`);
  check((await text(page)).includes("학생 25명"), "the class's totals count 25 pupils");
  const tabletWidths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  check(tabletWidths[0] <= tabletWidths[1], `the roster fits a 1024 x 768 tablet (${tabletWidths})`);
  await shot(page, "06-roster.png");
  await page.click(`tr[data-login-id='${pupil.id}'] a`);
  await page.waitForSelector(".grid");
  check(await page.$eval(".grid", (g) => g.querySelectorAll(".sub.on").length) === 1, "the grid marks the one cleared sub stage");
  await shot(page, "07-pupil.png");

  // Export.
  const csv = await page.evaluate(async (url) => {
    const r = await fetch(url);
    return { type: r.headers.get("content-type"), bytes: [...new Uint8Array(await r.arrayBuffer())] };
  }, `${classUrl}/roster.csv`);
  const csvText = Buffer.from(csv.bytes).toString("utf8");
  check(csv.bytes[0] === 0xef && csv.bytes[1] === 0xbb && csv.bytes[2] === 0xbf, "the export starts with a BOM");
  check(csvText.includes(`,${pupil.id},4,사용 중,`) && csvText.split("\r\n").length >= 27, "the export lists the roster");

  // A phone: nothing wider than the screen but the table's own scroller.
  const phone = await newPage(context, PHONE);
  await phone.goto(classUrl, { waitUntil: "load" });
  const widths = await phone.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  check(widths[0] <= widths[1], `the class page fits a phone (${widths})`);
  await shot(phone, "08-phone.png", false);

  // Another teacher, in a profile of their own, cannot open the class.
  const other = await browser.createBrowserContext();
  const otherPage = await newPage(other);
  await logIn(otherPage, teachers[1]);
  const foreign = await otherPage.goto(classUrl, { waitUntil: "load" });
  check(foreign.status() === 404, `another teacher's class answers 404 (${foreign.status()})`);
  check(!(await text(otherPage)).includes(pupil.id), "and shows none of its pupils");
  await shot(otherPage, "09-other-teacher.png", false);

  // Logging out ends the session.
  await page.bringToFront();
  await submit(page, "form[action='/teacher/logout'] button");
  const after = await page.goto(classUrl, { waitUntil: "load" });
  check(page.url().endsWith("/teacher/login") && after.status() === 200, "after logging out the class page asks for a login");
} catch (error) {
  fail(error.stack || String(error));
} finally {
  await browser.close();
  child.kill("SIGTERM");
  await new Promise((r) => (child.exitCode !== null ? r() : child.on("exit", r)));
  rmSync(work, { recursive: true, force: true });
}
if (failures) {
  console.error(`${name}: ${failures} failure(s); server log in ${join(out, "game-server.log")}`);
  process.exit(1);
}
note(`passed; screenshots in ${screens}`);
