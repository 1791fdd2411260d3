// The web build in a real browser: starts the reference server with the build at /play, opens
// it in headless Chromium (software WebGL2) and plays it through the DevTools protocol as a
// phone would be played, by touch: the login screen draws and follows the page's size; a tap on
// "Register" opens its panel; registering (through the browser's fetch, to the server that
// served the page) opens the main menu, whose privacy policy a tap accepts; a coin pack's pay
// link opens in a new tab, and paying there brings the coins; Play and level 1 start the level
// in first person, where a tap on Fire spends a round, and fingers on the move pad, the view and
// Fire walk, turn and shoot until the level is won; the password is kept sealed and signs in
// by itself after a reload, which keeps the wallet; a second tab does not start; the page is
// installable (its manifest and icons) and, with the server gone, starts from its offline copy,
// says it plays offline, and starts level 1; a new build on the server takes over at the start
// after the one that finds it; on a desktop browser's profile (a mouse, no touch) a click on
// level 1's view locks the pointer, the mouse turns the view and fires, and the browser's end of
// the lock is followed. Screenshots go to --out; those of the login screen, the main menu
// and level 1 are held against the desktop window's (--desktop, under xvfb-run) of the same scenes.
//
//   node --experimental-websocket web/test/play_test.mjs --server BUILD/backend/gameserver \
//       --desktop BUILD/app/game --play build-web --out DIR
import { spawn } from "node:child_process";
import { createHash, X509Certificate } from "node:crypto";
import { cpSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { inflateSync } from "node:zlib";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const serverBinary = resolve(args.server ?? "build/backend/gameserver");
const playDir = resolve(args.play ?? "build-web");
const outDir = resolve(args.out ?? "build-web-test");
const chromium = args.chromium ?? "/usr/bin/chromium";
// The desktop game, whose window's pictures of the same scenes the browser's are held against.
const desktopBinary = resolve(args.desktop ?? "build/app/game");
// With --measure FILE the run also writes what the page cost (no limits are checked here:
// `make web-bench` reports them).
const measureFile = args.measure ? resolve(args.measure) : "";
const measured = {};
const WIDTH = 1280, HEIGHT = 720;

const scratch = mkdtempSync(join(tmpdir(), "play-test-"));
const children = [];
let failed = false;
let page = null;

function fail(message) {
  throw new Error(message);
}

function start(command, argv, name) {
  const child = spawn(command, argv, { stdio: ["ignore", "pipe", "pipe"] });
  child.output = "";
  child.stdout.on("data", (d) => (child.output += d));
  child.stderr.on("data", (d) => (child.output += d));
  child.on("exit", (code, signal) => (child.ended = { code, signal }));
  child.label = name;
  children.push(child);
  return child;
}

async function until(what, seconds, check, every = 0.1) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) fail(`timed out after ${seconds} s waiting for ${what}`);
    await new Promise((r) => setTimeout(r, every * 1000));
  }
}

// The DevTools protocol over the browser's WebSocket: numbered commands, and events.
class DevTools {
  constructor(url) {
    this.socket = new WebSocket(url);
    this.next = 0;
    this.pending = new Map();
    this.events = [];
  }
  open() {
    return new Promise((resolveOpen, rejectOpen) => {
      this.socket.onopen = resolveOpen;
      this.socket.onerror = () => rejectOpen(new Error("cannot reach the browser's DevTools"));
      this.socket.onmessage = (m) => {
        const message = JSON.parse(m.data);
        if (message.id === undefined) return this.events.push(message);
        const waiting = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
        else waiting.resolve(message.result);
      };
    });
  }
  send(method, params = {}) {
    const id = ++this.next;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((res, rej) => this.pending.set(id, { resolve: res, reject: rej, method }));
  }
  async evaluate(expression) {
    const r = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) fail(`page error in ${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  }
}

// The pixels of a PNG screenshot (8-bit RGB or RGBA, as Chromium writes them).
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString("ascii", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8) fail("screenshot: not 8 bits per channel");
      channels = { 2: 3, 6: 4 }[body[9]] ?? fail(`screenshot: colour type ${body[9]}`);
    } else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels, pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      pixels[y * stride + x] = (line[x] + predict) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

function pixelAt(image, x, y) {
  const i = (y * image.width + x) * image.channels;
  return [image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]];
}

// A picture shrunk to a coarse grid of mean colours: what a scene looks like with the details
// where WebGL and desktop GL may differ (edges, filtering, font hinting) averaged away.
const GRID_W = 64, GRID_H = 36;
function coarse(image) {
  const cells = new Float64Array(GRID_W * GRID_H * 3), counts = new Float64Array(GRID_W * GRID_H);
  for (let y = 0; y < image.height; ++y)
    for (let x = 0; x < image.width; ++x) {
      const cell = Math.floor(y * GRID_H / image.height) * GRID_W + Math.floor(x * GRID_W / image.width);
      const i = (y * image.width + x) * image.channels;
      for (let c = 0; c < 3; ++c) cells[cell * 3 + c] += image.pixels[i + c];
      ++counts[cell];
    }
  for (let i = 0; i < cells.length; ++i) cells[i] /= counts[Math.floor(i / 3)];
  return cells;
}
// The mean difference of two coarse pictures, per channel, in steps of 255.
function difference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; ++i) sum += Math.abs(a[i] - b[i]);
  return sum / a.length;
}
// How much a coarse picture varies round its mean: a blank or one-colour screen has almost none.
function spread(a) {
  const mean = [0, 1, 2].map((c) => a.filter((_, i) => i % 3 === c).reduce((s, v) => s + v, 0) / (a.length / 3));
  return Math.sqrt(a.reduce((s, v, i) => s + (v - mean[i % 3]) ** 2, 0) / a.length);
}
// Each browser picture is close to the desktop window's picture of its scene, closer than to
// any other scene's by a clear margin, and neither is blank.
const LIKE = 12, MARGIN = 12;
function compareWithDesktop(browserShots, desktopShots) {
  const report = [];
  for (const [name, shot] of Object.entries(browserShots)) {
    const mine = coarse(shot);
    if (spread(mine) < 10) fail(`the browser's ${name} screen is blank`);
    const own = difference(mine, desktopShots[name]);
    const others = [];
    for (const [other, theirs] of Object.entries(desktopShots)) {
      if (other === name) continue;
      const d = difference(mine, theirs);
      others.push(`${other} ${d.toFixed(1)}`);
      if (d < own + MARGIN) fail(`the browser's ${name} screen looks like the desktop's ${other} (${d.toFixed(1)} against ${own.toFixed(1)})`);
    }
    report.push(`${name} ${own.toFixed(1)} (${others.join(", ")})`);
    if (own > LIKE) fail(`the browser's ${name} screen differs from the desktop's by ${own.toFixed(1)} of 255`);
  }
  console.log(`browser against desktop, mean difference of 255: ${report.join("; ")}`);
}

// The desktop window's pictures of the scenes the browser's are held against, each from a fresh
// save under a virtual X server of its own, at the same size.
async function desktopScreenshots(scenes) {
  const shots = {};
  await Promise.all(scenes.map(async (scene) => {
    const file = join(outDir, `desktop-${scene}.png`);
    rmSync(file, { force: true });
    const child = start("xvfb-run", ["-a", "-s", `-screen 0 ${WIDTH}x${HEIGHT}x24`, desktopBinary,
      "--data-dir", join(scratch, `desktop-${scene}`), "--scene", scene, "--width", String(WIDTH),
      "--height", String(HEIGHT), "--screenshot", file, "--frames", "40"], `desktop ${scene}`);
    await until(`the desktop's ${scene} screenshot`, 60, () => child.ended);
    if (child.ended.code !== 0) fail(`the desktop game ended with ${child.ended.code}: ${child.output.slice(-2000)}`);
    const shot = decodePng(readFileSync(file));
    if (spread(coarse(shot)) < 10) fail(`the desktop's ${scene} screen is blank`);
    shots[scene] = coarse(shot);
  }));
  return shots;
}

async function screenshot(page, name) {
  const shot = await page.send("Page.captureScreenshot", { format: "png" });
  const png = Buffer.from(shot.data, "base64");
  writeFileSync(join(outDir, `${name}.png`), png);
  return decodePng(png);
}

// The CPU time, in ms, that a process and all its descendants have used so far (Linux /proc).
function treeCpuMs(rootPid) {
  const parent = new Map(), used = new Map();
  const tick = 1000 / 100;  // USER_HZ
  for (const entry of readdirSync("/proc")) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parent.set(+entry, +fields[1]);
      used.set(+entry, (+fields[11] + +fields[12]) * tick);
    } catch {
      // gone meanwhile
    }
  }
  let sum = 0;
  for (const [pid, ms] of used) {
    let p = pid;
    while (p && p !== rootPid) p = parent.get(p);
    if (p === rootPid) sum += ms;
  }
  return sum;
}

// A touch at a point of the 1280x720 reference screen (origin bottom-left), down then up.
async function tap(page, x, y) {
  const point = { x, y: HEIGHT - y, radiusX: 4, radiusY: 4, force: 1, id: 1 };
  await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
  await new Promise((r) => setTimeout(r, 150));
  await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// Fingers held at once, by id: each event names every finger still down, as a touch screen
// reports them.
class Fingers {
  constructor(page) {
    this.page = page;
    this.down = new Map();
  }
  points() {
    return [...this.down].map(([id, [x, y]]) => ({ x, y: HEIGHT - y, radiusX: 4, radiusY: 4, force: 1, id }));
  }
  async press(id, x, y) {
    this.down.set(id, [x, y]);
    await this.page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: this.points() });
  }
  async move(id, x, y) {
    this.down.set(id, [x, y]);
    await this.page.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: this.points() });
  }
  async lift(id) {
    if (!this.down.delete(id)) return;
    await this.page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: this.points() });
  }
  async liftAll() {
    for (const id of [...this.down.keys()]) await this.lift(id);
  }
}

// A mouse at a point of the reference screen: moved there, or moved there and its left button
// clicked.
async function mouseTo(page, x, y) {
  await page.send("Input.dispatchMouseEvent", { type: "mouseMoved", x, y: HEIGHT - y, button: "none" });
}
async function click(page, x, y) {
  await mouseTo(page, x, y);
  for (const type of ["mousePressed", "mouseReleased"]) {
    await page.send("Input.dispatchMouseEvent", { type, x, y: HEIGHT - y, button: "left", clickCount: 1 });
    await new Promise((r) => setTimeout(r, 60));
  }
}

// Typing on the keyboard, a key at a time, as the focused field receives it.
async function type(page, text) {
  for (const ch of text) {
    const key = { key: ch, text: ch, unmodifiedText: ch,
      code: /[a-z]/i.test(ch) ? `Key${ch.toUpperCase()}` : /[0-9]/.test(ch) ? `Digit${ch}` : "",
      windowsVirtualKeyCode: ch.toUpperCase().charCodeAt(0) };
    await page.send("Input.dispatchKeyEvent", { type: "keyDown", ...key });
    await page.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
  }
}

async function main() {
  mkdirSync(outDir, { recursive: true });
  const config = join(scratch, "server.json");
  // A copy of the build, which the test later turns into the next build.
  const served = join(scratch, "play");
  cpSync(playDir, served, { recursive: true });
  writeFileSync(config, JSON.stringify({ play_dir: served }));
  const serve = async (port, label) => {
    const child = start(serverBinary, ["--address", "127.0.0.1", "--port", String(port), "--data-dir",
      join(scratch, "server"), "--config", config], label);
    const listening = await until("the server's address", 30, () => {
      if (child.ended) fail(`the server ended: ${child.output}`);
      const line = child.output.split("\n").find((l) => l.includes('"listening"'));
      return line && JSON.parse(line);
    });
    return [child, listening];
  };
  // The desktop's pictures are taken while the browser plays.
  const desktopShots = desktopScreenshots(["Login", "MainMenu", "GamePlay"]);
  desktopShots.catch(() => {});
  const [server, ready] = await serve(0, "server");
  if (!ready.play) fail(`the server does not serve the game: ${JSON.stringify(ready)}`);

  // The browser trusts the server's own certificate, and only that, by its key.
  const certificate = new X509Certificate(readFileSync(ready.cert));
  const spki = certificate.publicKey.export({ type: "spki", format: "der" });
  const pin = createHash("sha256").update(spki).digest("base64");
  const browser = start(chromium, ["--disable-gpu-sandbox", "--disable-dev-shm-usage","--headless=new", "--no-sandbox", "--remote-debugging-port=0",
    `--user-data-dir=${join(scratch, "profile")}`, "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    `--ignore-certificate-errors-spki-list=${pin}`, "--no-first-run", "--no-default-browser-check",
    `--window-size=${WIDTH},${HEIGHT}`, "--autoplay-policy=no-user-gesture-required", "about:blank"], "browser");
  const endpoint = await until("the browser's DevTools", 30, () => {
    if (browser.ended) fail(`the browser ended: ${browser.output}`);
    return browser.output.match(/DevTools listening on ws:\/\/([^/]+)\//)?.[1];
  });
  const targets = await (await fetch(`http://${endpoint}/json/list`)).json();
  const target = targets.find((t) => t.type === "page") ?? fail("the browser has no page");
  page = new DevTools(target.webSocketDebuggerUrl);
  await page.open();
  await page.send("Page.enable");
  await page.send("Runtime.enable");
  // A phone's screen: touch input, 1280x720 CSS pixels.
  await page.send("Emulation.setDeviceMetricsOverride",
    { width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, mobile: true });
  await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });

  const opened = Date.now();
  await page.send("Page.navigate", { url: ready.play });
  if (measureFile) {
    const drawn = await until("the first frame", 60, async () =>
      (await page.evaluate("typeof Module !== 'undefined' && Module.calledRun ? Module._game_frames() : 0").catch(() => 0)) > 0
        ? Date.now() : 0, 0.01);
    measured.first_frame_ms = drawn - opened;
  }
  await until("the login screen", 60, async () => {
    const scene = await page.evaluate(
      "typeof Module !== 'undefined' && Module.calledRun ? UTF8ToString(Module._game_scene()) : ''");
    const frames = await page.evaluate("typeof Module !== 'undefined' && Module.calledRun ? Module._game_frames() : 0");
    return scene === "Login" && frames > 10;
  });
  console.log(`login screen running ${Date.now() - opened} ms after the page was opened`);
  // What the first load downloaded, as the server sent it (compressed where it could).
  measured.download_bytes = server.output.split("\n").filter((l) => l.includes('"path":"/play/'))
    .map((l) => JSON.parse(l)).reduce((sum, r) => sum + r.bytes_out, 0);

  // The login screen drew: a picture with many colours, the dark panel in its middle, and not
  // the black of an empty canvas around it.
  const login = await screenshot(page, "login");
  if (login.width !== WIDTH || login.height !== HEIGHT) fail(`screenshot is ${login.width}x${login.height}`);
  const colours = new Set();
  for (let y = 0; y < HEIGHT; y += 4)
    for (let x = 0; x < WIDTH; x += 4) colours.add(pixelAt(login, x, y).join(","));
  if (colours.size < 50) fail(`the login screen shows only ${colours.size} colours`);
  const corner = pixelAt(login, 20, 20);
  if (corner.every((c) => c < 8)) fail("the login screen's background did not draw");
  if (!(await page.evaluate("Module.ccall('game_shown', 'number', ['string'], ['loginPanel'])"))) fail("no login panel shown");

  // A phone turned or a window widened: the canvas follows the page's size, and back.
  for (const width of [1600, WIDTH]) {
    await page.send("Emulation.setDeviceMetricsOverride", { width, height: HEIGHT, deviceScaleFactor: 1, mobile: true });
    await until(`the canvas ${width} wide`, 10, async () =>
      (await page.evaluate("Module.canvas.width")) === width);
  }
  await new Promise((r) => setTimeout(r, 300));

  // A tap on "Register" (its button's centre on the reference screen) opens the panel.
  await tap(page, 750, 290);
  await until("the registration panel", 10, async () =>
    (await page.evaluate("Module.ccall('game_shown', 'number', ['string'], ['registerPanel']) && !Module.ccall('game_shown', 'number', ['string'], ['loginPanel'])")) === true);
  // The first touch took the whole screen, as on a phone.
  if (!(await page.evaluate("!!document.fullscreenElement"))) fail("the first touch did not go full screen");
  // The game's sound plays through Web Audio (SDL2's audio over the page's AudioContext).
  const audio = await page.evaluate("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'");
  if (audio !== "running") fail(`the game's audio is ${audio}, not running`);
  const register = await screenshot(page, "register");
  let changed = 0;
  for (let y = 200; y < 520; y += 4)
    for (let x = 360; x < 920; x += 4)
      if (pixelAt(register, x, y).join() !== pixelAt(login, x, y).join()) ++changed;
  if (changed < 500) fail("the registration panel did not draw");

  // Registering goes through the browser's fetch to the server that served the page, and its
  // login that follows opens the main menu.
  // A tap on a field gives the page's hidden text box the focus, which opens a phone's
  // keyboard: a password box for a password field. The account is typed key by key (a keyboard
  // of the device), the passwords as a phone's keyboard puts text in (Input.insertText).
  // The box takes the focus while the page handles the touch's end, as iOS needs to open its
  // keyboard: a focus it had before that (from the game's frame after the touch began) is taken
  // away as the touch ends, and must be back once the page has handled it.
  await page.evaluate(`window.addEventListener("touchend", () => document.activeElement.blur(), true);
    window.addEventListener("touchend", () => {
      const box = document.activeElement;
      window.focusedInTouch = box && box.id === "keyboard" ? box.type : "";
    }); true`);
  const name = `web${Date.now() % 1000000}`;
  for (const [x, y, text, kind] of [[640, 480, name, "text"], [640, 410, "Hunter2pw", "password"],
                                    [640, 340, "Hunter2pw", "password"]]) {
    await tap(page, x, y);
    const inTouch = await page.evaluate("window.focusedInTouch");
    if (inTouch !== kind) fail(`the touch on the ${kind} field left "${inTouch}" focused while it was handled`);
    await until(`the ${kind} box's focus`, 5, async () => (await page.evaluate(
      "document.activeElement && document.activeElement.id === 'keyboard' ? document.activeElement.type : ''")) === kind);
    if (kind === "text") await type(page, text);
    else await page.send("Input.insertText", { text });
  }
  await tap(page, 530, 250);
  await until("the main menu after registering", 30, async () =>
    (await page.evaluate("UTF8ToString(Module._game_scene())")) === "MainMenu");
  await until("the privacy policy's panel", 10, async () =>
    (await page.evaluate("Module.ccall('game_shown', 'number', ['string'], ['PrivacyPolicyPan'])")) === 1);
  const policy = await screenshot(page, "policy");
  await tap(page, 520, 280);  // Accept
  await until("the main menu without the policy's panel", 10, async () =>
    (await page.evaluate("Module.ccall('game_shown', 'number', ['string'], ['PrivacyPolicyPan'])")) === 0);
  await screenshot(page, "menu");
  if (measureFile) {
    // The main menu left alone (once the banners of registering have gone and the previews
    // have found their pace): what the whole browser spends on it, as a share of one core.
    await new Promise((r) => setTimeout(r, 5000));
    const [cpu, frames, at] = [treeCpuMs(browser.pid), await page.evaluate("Module._game_frames()"), Date.now()];
    await new Promise((r) => setTimeout(r, 10000));
    measured.idle_menu_core_percent = +((100 * (treeCpuMs(browser.pid) - cpu)) / (Date.now() - at)).toFixed(1);
    measured.idle_menu_frames_per_second = +(((await page.evaluate("Module._game_frames()")) - frames) / 10).toFixed(1);
  }
  // The fields got the typed text once, not twice through the box and the game's own keys.
  const bound = await page.evaluate("UTF8ToString(Module.ccall('game_text', 'number', ['string'], ['accountText']))");
  if (bound !== `Binding Account : ${name}`) fail(`the account typed is "${bound}"`);

  // A coin pack: the order's pay link opens in a new tab through window.open; paying it there
  // brings the coins to the wallet.
  const text = (name) => page.evaluate(`UTF8ToString(Module.ccall('game_text', 'number', ['string'], ['${name}']))`);
  await tap(page, 150, 580);  // Shop
  await until("the shop", 10, async () =>
    (await page.evaluate("Module.ccall('game_shown', 'number', ['string'], ['CoinPanel'])")) === 1);
  await tap(page, 160, 420);  // 5000 coins
  const payTab = await until("the pay link's tab", 20, async () => {
    const tabs = await (await fetch(`http://${endpoint}/json/list`)).json();
    return tabs.find((t) => t.type === "page" && t.url.includes("/pay/"));
  });
  const pay = new DevTools(payTab.webSocketDebuggerUrl);
  await pay.open();
  await until("the pay page's button", 20, async () =>
    (await pay.evaluate("document.readyState === 'complete' && !!document.querySelector('form button')")) === true);
  await pay.evaluate("document.querySelector('form button').click(); true");
  await until("the paid page", 20, async () =>
    (await pay.evaluate("document.readyState === 'complete' && !document.querySelector('form button')").catch(() => false)) === true);
  // Back to the game, as the player would: a tab in the background gets no frames.
  pay.socket.close();
  await fetch(`http://${endpoint}/json/close/${payTab.id}`);
  await page.send("Page.bringToFront");
  await until("the coins", 30, async () => (await text("TotalCoins")) === "5000");
  await screenshot(page, "paid");
  await tap(page, 1080, 600);  // Back
  await until("the main menu again", 10, async () =>
    (await page.evaluate("Module.ccall('game_shown', 'number', ['string'], ['ShopPanel'])")) === 0);

  // Play, level 1, and its Play: the level draws in first person with WebGL2.
  const scene = () => page.evaluate("UTF8ToString(Module._game_scene())");
  const startLevel1 = async (when, press = tap) => {
    await press(page, 640, 110);
    await until(`the level selection${when}`, 20, async () => (await scene()) === "LevelSelection");
    await press(page, 70, 530);  // level 1
    await until(`level 1's mission panel${when}`, 10, async () =>
      (await page.evaluate("Module.ccall('game_shown', 'number', ['string'], ['startmission'])")) === 1);
    await press(page, 1050, 170);
    await until(`level 1${when}`, 60, async () => (await scene()) === "GamePlay");
    const frames = await page.evaluate("Module._game_frames()");
    await until(`level 1's frames${when}`, 30, async () => (await page.evaluate("Module._game_frames()")) > frames + 30);
  };
  await startLevel1("");
  const level = await screenshot(page, "level1");
  const levelColours = new Set();
  for (let y = 0; y < HEIGHT; y += 4)
    for (let x = 0; x < WIDTH; x += 4) levelColours.add(pixelAt(level, x, y).join(","));
  if (levelColours.size < 200) fail(`level 1 shows only ${levelColours.size} colours`);
  compareWithDesktop({ Login: login, MainMenu: policy, GamePlay: level }, await desktopShots);

  if (measureFile) {
    // Level 1's frames at 1280x720, as the page's animation frames see them.
    const gaps = await page.evaluate(`new Promise((done) => {
      const gaps = []; let last = 0;
      const frame = (t) => { if (last) gaps.push(t - last); last = t;
        if (gaps.length < 600) requestAnimationFrame(frame); else done(gaps); };
      requestAnimationFrame(frame); })`);
    gaps.sort((a, b) => a - b);
    measured.level1_frames = gaps.length;
    measured.level1_frame_p50_ms = +gaps[Math.floor(gaps.length * 0.5)].toFixed(1);
    measured.level1_frame_p99_ms = +gaps[Math.floor(gaps.length * 0.99)].toFixed(1);
  }

  // A tap on Fire spends a round: the HUD's rounds count changes.
  await tap(page, 1150, 150);
  await new Promise((r) => setTimeout(r, 700));
  const fired = await screenshot(page, "fired");
  let countChanged = 0;
  for (let y = 556; y < 574; ++y)
    for (let x = 560; x < 740; ++x)
      if (pixelAt(fired, x, y).join() !== pixelAt(level, x, y).join()) ++countChanged;
  if (countChanged < 10) fail("a tap on Fire did not change the rounds count");

  // Level 1 played to the end by touch alone, three fingers at once as on a phone: one holds
  // the move pad and pushes it, one swipes over the view to turn, one holds Fire. The test reads
  // the screen as a player would (where the soldiers are, which of them is in sight) and acts
  // only through those fingers.
  const view = () => page.evaluate(`new Promise((done) => requestAnimationFrame(() =>
    done(JSON.parse(UTF8ToString(Module._game_play_view()) || "null"))))`);
  const wrap = (a) => ((a + 540) % 360) - 180;
  const fingers = new Fingers(page);
  const FIRE = 1, LOOK = 2, PAD = 3;
  const pad = [170, 130], ground = [640, 250];
  // Turning: a swipe to the right turns right; the degrees a pixel turns are measured here,
  // since they follow the frame time.
  const facing = await view();
  if (!facing) fail("level 1 shows no play view");
  await fingers.press(LOOK, ...ground);
  for (let i = 1; i <= 4; ++i) {
    await fingers.move(LOOK, ground[0] + 20 * i, ground[1]);
    await view();
  }
  await fingers.lift(LOOK);
  for (let i = 0; i < 3; ++i) await view();
  const turned = wrap((await view()).yaw - facing.yaw);
  if (!(turned > 1)) fail(`a swipe to the right turned the view by ${turned.toFixed(1)} degrees`);
  const degreesPerPixel = turned / 80;
  // Walking: the pad pushed forward walks the player ahead.
  const walkFrom = await view();
  await fingers.press(PAD, ...pad);
  await fingers.move(PAD, pad[0], pad[1] + 80);
  for (let i = 0; i < 15; ++i) await view();
  await fingers.lift(PAD);
  const walked = await view();
  const step = [walked.x - walkFrom.x, walked.z - walkFrom.z];
  const rad = (walkFrom.yaw * Math.PI) / 180;
  const ahead = step[0] * Math.sin(rad) + step[1] * Math.cos(rad);
  if (!(ahead > 0.3)) fail(`the move pad pushed forward walked ${ahead.toFixed(2)} m ahead`);
  await screenshot(page, "walked");

  const played = Date.now();
  let firing = false, walking = false, lookAt = ground[0], stuckAt = null, sidestepUntil = 0;
  await fingers.press(LOOK, lookAt, ground[1]);
  for (;;) {
    const now = await view();
    if (now.won) break;
    if (now.lost) fail("level 1 was lost");
    if (Date.now() - played > 90000) fail(`level 1 not won in 90 s: ${JSON.stringify(now)}`);
    const distance = (s) => Math.hypot(s.x - now.x, s.z - now.z) + (s.seen ? 0 : 1000);
    const target = now.soldiers.sort((a, b) => distance(a) - distance(b))[0];
    let aimed = false, push = null;
    if (target) {
      const turn = wrap((Math.atan2(target.x - now.x, target.z - now.z) * 180) / Math.PI - now.yaw);
      if (Math.abs(turn) > 0.5) {
        // A long swipe lifts and starts again from the middle, as a thumb would.
        const pixels = Math.max(-60, Math.min(60, turn / degreesPerPixel));
        if (Math.abs(lookAt + pixels - ground[0]) > 300) {
          await fingers.lift(LOOK);
          lookAt = ground[0];
          await fingers.press(LOOK, lookAt, ground[1]);
        }
        lookAt += pixels;
        await fingers.move(LOOK, lookAt, ground[1]);
      }
      aimed = target.seen && Math.abs(turn) < 3;
      // Out of sight: walk towards it once roughly facing it, and out of a corner when stuck.
      if (!target.seen && Math.abs(turn) < 40) push = [0, 80];
      if (push && !stuckAt) stuckAt = { t: Date.now(), x: now.x, z: now.z };
      if (stuckAt && Date.now() - stuckAt.t > 1500) {
        if (Math.hypot(now.x - stuckAt.x, now.z - stuckAt.z) < 0.3) sidestepUntil = Date.now() + 800;
        stuckAt = null;
      }
      if (Date.now() < sidestepUntil) push = [70, -20];
    }
    if (aimed !== firing) {
      if (aimed) await fingers.press(FIRE, 1150, 150);
      else await fingers.lift(FIRE);
      firing = aimed;
    }
    if (push) {
      if (!walking) await fingers.press(PAD, ...pad);
      await fingers.move(PAD, pad[0] + push[0], pad[1] + push[1]);
    } else if (walking) await fingers.lift(PAD);
    walking = !!push;
  }
  await fingers.liftAll();
  console.log(`level 1 won by touch in ${((Date.now() - played) / 1000).toFixed(1)} s`);
  await until("level 1's won panel", 20, async () =>
    (await page.evaluate("Module.ccall('game_shown', 'number', ['string'], ['pnLevelComplete'])")) === 1);
  await new Promise((r) => setTimeout(r, 1000));
  await screenshot(page, "won");
  // The wallet the won level left, which the saved state keeps from here on.
  const wallet = await text("pnLevelComplete/scores1");
  if (!(+wallet > 5000)) fail(`the won level's wallet is "${wallet}"`);
  const requests = server.output.split("\n").filter((l) => l.includes('"event":"request"'))
    .map((l) => JSON.parse(l)).filter((r) => r.path.startsWith("/gameapi/"));
  const paths = requests.map((r) => `${r.method} ${r.path} ${r.status}`);
  for (const expected of ["POST /gameapi/register 200", "POST /gameapi/login 200"])
    if (!paths.includes(expected)) fail(`the server saw ${JSON.stringify(paths)}, not ${expected}`);

  // The password is kept sealed, under a key the page cannot export, and signs in by itself
  // after a reload (the saved state's folder is written back every two seconds).
  const vault = await page.evaluate(`(async () => {
    const sealed = await Vault.read("sealed");
    const text = new TextDecoder("latin1").decode(sealed.data);
    let exported = true;
    try { await crypto.subtle.exportKey("raw", Vault.key); } catch (e) { exported = false; }
    return { size: sealed.data.byteLength, plain: text.includes("Hunter2pw"), exported,
             extractable: Vault.key.extractable };
  })()`);
  if (!(vault.size > 0) || vault.plain || vault.exported || vault.extractable)
    fail(`the vault is not sealed as it should be: ${JSON.stringify(vault)}`);
  await new Promise((r) => setTimeout(r, 2500));
  const logins = () => server.output.split("\n").filter((l) => l.includes('"path":"/gameapi/login"')).length;
  const before = logins();
  await page.send("Page.reload");
  // While the page reloads an evaluation may meet the old page going away.
  await until("the main menu after a reload, signed in by itself", 60, async () =>
    (await page.evaluate("typeof Module !== 'undefined' && Module.calledRun ? UTF8ToString(Module._game_scene()) : ''")
      .catch(() => "")) === "MainMenu");
  if (logins() !== before + 1) fail("the reload did not sign in with the kept password");
  if (!(await page.evaluate("Object.values(Vault.values).includes('Hunter2pw')")))
    fail("the password kept is not the one the keyboard put in");
  await until("the wallet after the reload", 10, async () => (await text("TotalCoins")) === wallet);
  await screenshot(page, "reloaded");

  // A second tab of the game does not start while the first is open: it says so.
  const second = await page.send("Target.createTarget", { url: ready.play });
  const secondTab = await until("the second tab", 10, async () =>
    (await (await fetch(`http://${endpoint}/json/list`)).json()).find((t) => t.id === second.targetId));
  const other = new DevTools(secondTab.webSocketDebuggerUrl);
  await other.open();
  await until("the second tab's message", 20, async () =>
    (await other.evaluate("document.getElementById('status')?.textContent ?? ''").catch(() => ""))
      .includes("already open in another tab"));
  await new Promise((r) => setTimeout(r, 500));
  if (await other.evaluate("!!(typeof Module !== 'undefined' && Module.calledRun)"))
    fail("the second tab started the game");
  other.socket.close();
  await fetch(`http://${endpoint}/json/close/${second.targetId}`);

  const errors = page.events.filter((e) =>
    (e.method === "Runtime.exceptionThrown") ||
    (e.method === "Runtime.consoleAPICalled" && e.params.type === "error"));
  if (errors.length) fail(`the page reported errors: ${JSON.stringify(errors.slice(0, 3))}`);

  // Installable: the manifest asks for the whole screen in landscape, and its icons are images
  // of their sizes.
  const manifest = await page.evaluate(`(async () => {
    const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const icons = await Promise.all(m.icons.map((i) => new Promise((done) => {
      const image = new Image();
      image.onload = () => done(image.naturalWidth + "x" + image.naturalHeight === i.sizes);
      image.onerror = () => done(false);
      image.src = i.src;
    })));
    return { display: m.display, orientation: m.orientation, icons };
  })()`);
  if (manifest.display !== "fullscreen" || manifest.orientation !== "landscape" ||
      !manifest.icons.length || !manifest.icons.every(Boolean))
    fail(`the manifest is not what a home screen needs: ${JSON.stringify(manifest)}`);
  // The reloaded page came through the service worker, which keeps this build's files.
  const kept = await page.evaluate(`(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith("squadstrike-")));
    return { controlled: !!navigator.serviceWorker.controller,
             files: (await cache.keys()).map((r) => new URL(r.url).pathname.split("/").pop()) };
  })()`);
  for (const file of ["", "game.js", "game.wasm", "game.data"])
    if (!kept.files.includes(file)) fail(`the offline copy lacks "${file}": ${JSON.stringify(kept)}`);
  if (!kept.controlled) fail("the reloaded page is not served by the service worker");

  // Offline: with the server gone, a reload still starts the game from the kept copy; the
  // automatic sign-in finds no connection and the game opens to play offline, and says so; a
  // coin order says there is no connection; level 1 starts.
  await new Promise((r) => setTimeout(r, 2500));
  server.kill("SIGTERM");
  await until("the server's end", 10, () => server.ended);
  // A mark the reloaded page lacks: the old page's scene does not count.
  await page.evaluate("window.beforeReload = true");
  await page.send("Page.reload");
  await until("the main menu offline", 60, async () =>
    (await page.evaluate("!window.beforeReload && typeof Module !== 'undefined' && Module.calledRun ? UTF8ToString(Module._game_scene()) : ''")
      .catch(() => "")) === "MainMenu");
  await until("the offline banner", 10, async () => (await text("msgTxt")).includes("playing offline"));
  await screenshot(page, "offline");
  await tap(page, 150, 580);  // Shop
  await until("the shop offline", 10, async () =>
    (await page.evaluate("Module.ccall('game_shown', 'number', ['string'], ['CoinPanel'])")) === 1);
  await tap(page, 160, 420);  // 5000 coins
  await until("the coin order's banner offline", 20, async () =>
    (await text("msgTxt")).startsWith("No connection to the game server"));
  await tap(page, 1080, 600);  // Back
  await until("the main menu again offline", 10, async () =>
    (await page.evaluate("Module.ccall('game_shown', 'number', ['string'], ['ShopPanel'])")) === 0);
  await startLevel1(" offline");

  // A new build on the server: the next start still runs the kept one while the new worker
  // fetches the new files, then hands over; the start after that is the new build's.
  const worker = readFileSync(join(served, "sw.js"), "utf8");
  const oldBuild = worker.match(/const BUILD = "([^"]+)"/)[1];
  writeFileSync(join(served, "sw.js"), worker.replace(oldBuild, "next-build"));
  writeFileSync(join(served, "index.html"),
    readFileSync(join(served, "index.html"), "utf8").replace("<head>", '<head>\n<meta name="build" content="next">'));
  for (const packed of ["index.html.gz", "index.html.br"]) rmSync(join(served, packed), { force: true });
  const [, back] = await serve(new URL(ready.play).port, "server again");
  if (back.play !== ready.play) fail(`the server came back at ${back.play}, not ${ready.play}`);
  const newBuild = "!!document.querySelector('meta[name=build]')";
  const reloaded = async (what) => {
    await page.evaluate("window.beforeReload = true");
    await page.send("Page.reload");
    await until(what, 60, async () =>
      (await page.evaluate("!window.beforeReload && typeof Module !== 'undefined' && Module.calledRun")
        .catch(() => false)) === true);
  };
  await reloaded("the start after the new build");
  if (await page.evaluate(newBuild)) fail("the new build ran before its worker had its files");
  await until("the new build's worker in charge", 30, async () =>
    JSON.stringify(await page.evaluate("caches.keys()")) === JSON.stringify(["squadstrike-next-build"]));
  await reloaded("the start with the new build");
  if (!(await page.evaluate(newBuild))) fail("the start after the new worker took over is not the new build");

  // A desktop browser: a mouse, no touch screen. In level 1 a click on the open view locks the
  // pointer; the mouse then turns the view and its button fires. When the browser ends the lock
  // (its Escape), the mouse moves the pointer again, and a click on the view locks it again.
  await page.send("Emulation.setTouchEmulationEnabled", { enabled: false });
  await page.send("Emulation.setDeviceMetricsOverride", { width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, mobile: false });
  await reloaded("the start on a desktop browser");
  await until("the main menu on a desktop browser", 30, async () => (await scene()) === "MainMenu");
  await startLevel1(" on a desktop browser", click);
  const locked = () => page.evaluate("document.pointerLockElement === Module.canvas");
  await click(page, ...ground);
  await until("the pointer lock", 10, locked);
  const lookFrom = await view();
  for (let i = 1; i <= 5; ++i) {
    await mouseTo(page, ground[0] + 30 * i, ground[1]);
    await view();
  }
  for (let i = 0; i < 3; ++i) await view();
  const looked = wrap((await view()).yaw - lookFrom.yaw);
  if (!(looked > 1)) fail(`the mouse moved right under the pointer lock turned the view by ${looked.toFixed(1)} degrees`);
  const beforeShot = await screenshot(page, "locked");
  await click(page, ...ground);
  await new Promise((r) => setTimeout(r, 700));
  const afterShot = await screenshot(page, "locked-fired");
  let roundsChanged = 0;
  for (let y = 556; y < 574; ++y)
    for (let x = 560; x < 740; ++x)
      if (pixelAt(afterShot, x, y).join() !== pixelAt(beforeShot, x, y).join()) ++roundsChanged;
  if (roundsChanged < 10) fail("a click under the pointer lock did not fire");
  if (!(await locked())) fail("a click under the pointer lock let go of it");
  await page.evaluate("document.exitPointerLock()");
  await until("the pointer let go", 10, async () => !(await locked()));
  for (let i = 0; i < 5; ++i) await view();
  const freeFrom = await view();
  for (let i = 1; i <= 5; ++i) {
    await mouseTo(page, ground[0] - 30 * i, ground[1]);
    await view();
  }
  for (let i = 0; i < 3; ++i) await view();
  const freeTurn = wrap((await view()).yaw - freeFrom.yaw);
  if (Math.abs(freeTurn) > 0.5) fail(`the mouse turned the view by ${freeTurn.toFixed(1)} degrees without the pointer lock`);
  await click(page, ...ground);
  await until("the pointer lock again", 10, locked);
  console.log("web play test passed");
  if (measureFile) {
    writeFileSync(measureFile, JSON.stringify(measured, null, 2) + "\n");
    console.log(JSON.stringify(measured));
  }
}

// A step that hangs fails the test rather than CI's run.
const watchdog = setTimeout(() => {
  console.error("web play test failed: it took longer than 300 s");
  for (const c of children) if (!c.ended) c.kill("SIGKILL");
  process.exit(1);
}, 300000);
try {
  await main();
} catch (error) {
  failed = true;
  console.error(`web play test failed: ${error.message}`);
  for (const c of children) if (c.output) console.error(`--- ${c.label}:\n${c.output.slice(-4000)}`);
  // What the page said, its errors first of all.
  for (const e of page?.events ?? []) {
    if (e.method === "Runtime.consoleAPICalled")
      console.error(`page ${e.params.type}: ${e.params.args.map((a) => a.value ?? a.description).join(" ")}`);
    if (e.method === "Runtime.exceptionThrown")
      console.error(`page exception: ${e.params.exceptionDetails.exception?.description ?? e.params.exceptionDetails.text}`);
  }
} finally {
  for (const c of children) if (!c.ended) c.kill("SIGTERM");
  await new Promise((r) => setTimeout(r, 300));
  for (const c of children) if (!c.ended) c.kill("SIGKILL");
  rmSync(scratch, { recursive: true, force: true });
  clearTimeout(watchdog);
}
process.exit(failed ? 1 : 0);
