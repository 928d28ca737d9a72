// The intro's web page in a real Chromium, driven by Playwright: served on
// 127.0.0.1, compared with the native build's recordings of the same runs.
//
//   YEX_SITE      the built site (build/web/site)
//   YEX_DIGEST    the web build's frame digests (build/web/tools/yex_digest.js)
//   YEXINTRO      the native yexintro, for the recordings to compare with
//   YEX_WEB_OUT   where the screenshots go
//   YEX_CHROMIUM  the browser, when it is not `chromium` on PATH
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './chromium.mjs';
import { canvasRgba, dump, dumpFrameOf, record, serve, watchPresents } from './support.mjs';
import { ansiScreen, decodeScreenshot, encodeIndexedPng, encodeRgbPng, kPictureColours, kScreenText, picturePng, pictureSc5 } from './art_files.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = process.env.YEX_SITE ?? path.join(root, 'build/web/site');
const yexintro = process.env.YEXINTRO ?? path.join(root, 'build/default/yexintro');
const digestTool = process.env.YEX_DIGEST ?? path.join(root, 'build/web/tools/yex_digest.js');
const out = process.env.YEX_WEB_OUT ?? path.join(root, 'build/web-test');

const kRecordBytes = 64000 + 768 + 1;
const kLimit = { timeout: 120000 };
const kRetraceMs = 359200 / 25175;

// --- The native build's runs ------------------------------------------------

function recordAt(run, i) {
  return run.data.subarray(i * kRecordBytes, (i + 1) * kRecordBytes);
}

const level8 = (l) => Math.round((l * 255) / 63);

// A record as the canvas shows it: RGBA, black while blanked.
function recordRgba(rec) {
  const rgba = Buffer.alloc(64000 * 4);
  const blanked = (rec[64768] & 1) !== 0;
  for (let i = 0; i < 64000; ++i) {
    const p = 64000 + rec[i] * 3;
    rgba[i * 4] = blanked ? 0 : level8(rec[p]);
    rgba[i * 4 + 1] = blanked ? 0 : level8(rec[p + 1]);
    rgba[i * 4 + 2] = blanked ? 0 : level8(rec[p + 2]);
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

// The longest run of equal, shown records: the picture held after the trail.
function heldRecord(run) {
  let best = { start: 0, length: 0 };
  let start = 0;
  for (let i = 1; i <= run.count; ++i) {
    const same = i < run.count && recordAt(run, i).equals(recordAt(run, i - 1));
    if (!same) {
      if (i - start > best.length && (recordAt(run, start)[64768] & 1) === 0) best = { start, length: i - start };
      start = i;
    }
  }
  return best;
}

// How many pixels of each colour (0xRRGGBB) an RGBA image has.
function histogram(rgba) {
  const counts = new Map();
  for (let i = 0; i < rgba.length; i += 4) {
    const c = (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
    counts.set(c, (counts.get(c) ?? 0) + 1);
  }
  return counts;
}

function paletteColours(rec) {
  const set = new Set();
  for (let i = 0; i < 256; ++i) {
    const p = 64000 + i * 3;
    set.add((level8(rec[p]) << 16) | (level8(rec[p + 1]) << 8) | level8(rec[p + 2]));
  }
  return set;
}

// FNV-1a digests of the records a program writes, one per `size` bytes.
function recordDigests(command, args, size) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    const digests = [];
    let h = 0x811c9dc5 | 0;
    let fill = 0;
    child.stdout.on('data', (chunk) => {
      for (let i = 0; i < chunk.length; ++i) {
        h = Math.imul(h ^ chunk[i], 16777619);
        if (++fill === size) {
          digests.push((h >>> 0).toString(16).padStart(8, '0'));
          h = 0x811c9dc5 | 0;
          fill = 0;
        }
      }
    });
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve(digests) : reject(new Error(`${command} exited with ${code}`))));
  });
}

// The digests a program prints, one a line.
function lineDigests(command, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    const chunks = [];
    child.stdout.on('data', (chunk) => chunks.push(chunk));
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve(Buffer.concat(chunks).toString().trim().split('\n'))
      : reject(new Error(`${command} exited with ${code}`))));
  });
}

// --- The site, served on 127.0.0.1 ------------------------------------------

let server;
let browser;
let base;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no site in ${site}`);
  fs.mkdirSync(out, { recursive: true });
  server = await serve(path.resolve(site));
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// --- The page ---------------------------------------------------------------

async function openPage(query) {
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.addInitScript(watchPresents);
  await page.goto(base + query);
  // The run has begun once the first frame is on the canvas.
  await page.waitForFunction(() => window.presents.some((p) => p.max > 0), null, { timeout: 10000 });
  return { page, errors };
}

async function retraceNow(page) {
  return page.evaluate(() => {
    const { retrace, skippedMs } = document.getElementById('screen').dataset;
    return { at: performance.now(), k: Number(retrace), skipped: Number(skippedMs || 0) };
  });
}

async function textRows(page) {
  await page.waitForSelector('#text:not([hidden])', { timeout: 15000 });
  await page.waitForFunction(() => document.body.dataset.exitCode !== undefined);
  return page.evaluate(() => {
    const rows = [[]];
    for (const span of document.getElementById('text').childNodes) {
      const parts = span.textContent.split('\n');
      parts.forEach((part, i) => {
        if (i > 0) rows.push([]);
        if (part.length > 0) rows.at(-1).push({ text: part, colour: span.nodeType === 1 ? getComputedStyle(span).color : null });
      });
    }
    return {
      rows: rows.map((spans) => ({ text: spans.map((s) => s.text).join(''), colours: [...new Set(spans.filter((s) => s.text.trim()).map((s) => s.colour))] })),
      code: Number(document.body.dataset.exitCode),
      again: !document.getElementById('controls').hidden,
      // The site's own font, not whatever monospace the machine has.
      font: [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'YEX Mono' && f.status === 'loaded'),
    };
  });
}

// Colour set before each row of the information screen, as a VGA shows it.
const kVga = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
  '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff'];
const kRowColours = [10, 10, 10, 10, 10, 13, 14, 14, 14, 4, 4, 4, 4, 6, 6, 6, 9, 9, 12, 12, 2, 2, 15];

function cssRgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
}

function checkInformationScreen(screen, native) {
  assert.equal(screen.code, 0);
  assert.ok(screen.again, 'the play-again control is shown');
  assert.ok(screen.font, 'the text is in the font that ships with the site');
  assert.equal(screen.rows.length, 23);
  assert.deepEqual(screen.rows.map((r) => r.text.trimEnd()), native.text);
  screen.rows.forEach((row, i) => {
    if (row.text.trim() === '') return;
    assert.deepEqual(row.colours, [cssRgb(kVga[kRowColours[i]])], `colour of row ${i + 1}`);
  });
}

// The frame after the fade shows the picture's colours: each pixel a colour
// of the native run's colour table, and every colour that covers much of
// the native frame there too.
function checkPictureColours(rgba, nativeRecord) {
  const table = paletteColours(nativeRecord);
  const seen = histogram(rgba);
  for (const colour of seen.keys()) assert.ok(table.has(colour), `colour ${colour.toString(16)} is in the table`);
  for (const [colour, n] of histogram(recordRgba(nativeRecord))) {
    if (n >= 64000 * 0.02) assert.ok(seen.has(colour), `the picture's colour ${colour.toString(16)} is shown`);
  }
}

// Waits out the fade in (64 retraces, 0.9 s; longer on a loaded machine,
// where the page falls behind) until the frame shown is one of `frames`:
// which one it is, or -1.
async function waitForNativeFrame(page, frames) {
  await page.waitForTimeout(1200);
  let n = dumpFrameOf(await canvasRgba(page), frames);
  for (let tries = 0; tries < 40 && n <= 0; ++tries) {
    await page.waitForTimeout(100);
    n = dumpFrameOf(await canvasRgba(page), frames);
  }
  return n;
}

async function runEffect(effect, query, nativeArgs, dumpArgs, closeWithKey) {
  const native = record(['--effect', effect, ...nativeArgs, '--key-at', '4']);
  const frames = dump(['--effect', effect, ...dumpArgs]);
  const { page, errors } = await openPage(`?effect=${effect}&${query}`);
  const start = await retraceNow(page);

  // White, or nearly: a page on a busy machine may first show a frame a
  // few retraces into the fade (each takes the darkest level down by 4),
  // where one that faded from black would start at 0.
  const first = await page.evaluate(() => window.presents.find((p) => p.max > 0));
  assert.ok(first.min >= 200, `the first frame is white, or nearly (darkest level ${first.min})`);

  // After the fade in, every frame shown is one the native build draws,
  // in order.
  const drawn = [await waitForNativeFrame(page, frames)];
  for (const wait of [300, 500]) {
    await page.waitForTimeout(wait);
    drawn.push(dumpFrameOf(await canvasRgba(page), frames));
  }
  assert.ok(drawn.every((n) => n > 0), `each frame shown is one of the native ${effect} frames (${drawn})`);
  assert.ok(drawn[0] < drawn[1] && drawn[1] < drawn[2], `the frames shown go on in order (${drawn})`);
  checkPictureColours(await canvasRgba(page), recordAt(native, Math.round(2500 / kRetraceMs)));

  const shot1 = await page.screenshot();
  await page.waitForTimeout(300);
  const shot2 = await page.screenshot({ path: path.join(out, `${effect}.png`) });
  assert.ok(!shot1.equals(shot2), 'the animation moves');
  // Shift, Ctrl and Alt alone are no keystrokes.
  for (const key of ['Shift', 'Control', 'Alt']) await page.keyboard.press(key);
  await page.waitForTimeout(200);
  assert.equal(await page.isHidden('#text'), true, 'the effect runs until a key');

  // The retraces come at 70.086 Hz, not at the page's 60 frames a second,
  // over the time the intro kept up with (a loaded machine can leave it
  // behind, and then it lets the time go).
  const end = await retraceNow(page);
  const hz = ((end.k - start.k) * 1000) / (end.at - start.at - (end.skipped - start.skipped));
  assert.ok(hz > 67 && hz < 73, `retraces at ${hz.toFixed(2)} Hz`);

  await closeWithKey(page);
  return { page, errors, native, hz, drawn };
}

test('the trail: white, the picture, a key ends it, the held picture is the native one', kLimit, async (t) => {
  const { page, errors, native, hz, drawn } = await runEffect('trail', 'seed=4321', ['--seed', '4321'],
    ['--frames', '1500'], async (page) => {
      await page.keyboard.press('KeyX');
    });
  t.diagnostic(`retraces at ${hz.toFixed(3)} Hz; native trail frames ${drawn} shown`);

  // The second after the trail shows the undisturbed picture; every frame
  // the page shows then must be the native build's frame of the hold.
  const hold = heldRecord(native);
  assert.ok(hold.length >= 70, `the native run holds the picture (${hold.length} retraces)`);
  const expected = recordRgba(recordAt(native, hold.start)).toString('base64');
  const samples = await page.evaluate(async (expectedBase64) => {
    const expected = Uint8Array.from(atob(expectedBase64), (c) => c.charCodeAt(0));
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d');
    const text = document.getElementById('text');
    const result = { samples: 0, equal: 0, firstEqual: null, lastEqual: null, fewestDiffering: Infinity };
    while (text.hidden) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      if (canvas.hidden) break;
      const data = context.getImageData(0, 0, 320, 200).data;
      let differing = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] !== expected[i] || data[i + 1] !== expected[i + 1] || data[i + 2] !== expected[i + 2]) ++differing;
      }
      ++result.samples;
      result.fewestDiffering = Math.min(result.fewestDiffering, differing);
      if (differing === 0) {
        const now = performance.now();
        ++result.equal;
        result.firstEqual ??= now;
        result.lastEqual = now;
      }
    }
    return result;
  }, expected);
  assert.ok(samples.equal > 0, `a frame equals the native hold (closest differs in ${samples.fewestDiffering} pixels)`);
  const heldMs = samples.lastEqual - samples.firstEqual;
  t.diagnostic(`hold: ${samples.equal} of ${samples.samples} frames shown equal the native one, over ${heldMs.toFixed(0)} ms`);
  assert.ok(heldMs >= 800, `the native hold is shown for a second (${heldMs.toFixed(0)} ms)`);

  checkInformationScreen(await textRows(page), native);
  await page.screenshot({ path: path.join(out, 'text.png') });

  // Text a reader can select and copy, and a screen reader can read.
  const selected = await page.evaluate(() => {
    window.getSelection().selectAllChildren(document.getElementById('text'));
    return window.getSelection().toString();
  });
  assert.deepEqual(selected.split('\n').map((row) => row.trimEnd()), native.text);
  const spoken = await page.locator('#text').ariaSnapshot();
  for (const row of native.text.filter((r) => r.trim())) assert.ok(spoken.includes(row.trim()), `read aloud: ${row.trim()}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the wave-lines: white, the picture, a key ends it', kLimit, async (t) => {
  const { page, errors, native, hz, drawn } = await runEffect('wave', 'seed=98765&blue=17',
    ['--seed', '98765', '--blue', '17'], ['--frames', '300', '--blue', '17'], async (page) => {
      await page.keyboard.press('Space');
    });
  t.diagnostic(`retraces at ${hz.toFixed(3)} Hz; native wave frames ${drawn} shown`);
  checkInformationScreen(await textRows(page), native);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a tap ends the effect, and the page plays again', kLimit, async () => {
  const native = record(['--effect', 'wave', '--seed', '5', '--key-at', '2']);
  const { page, errors } = await openPage('?effect=wave&seed=5');
  await page.waitForTimeout(1200);
  await page.click('#screen');
  checkInformationScreen(await textRows(page), native);

  await page.click('#again');
  await page.waitForSelector('#text', { state: 'hidden' });
  await page.waitForTimeout(1200);
  await page.keyboard.press('Enter');
  checkInformationScreen(await textRows(page), native);
  assert.deepEqual(errors, []);
  await page.close();
});

test('after the page stood still, the intro goes on from where it was', kLimit, async (t) => {
  const { page, errors } = await openPage('?effect=wave&seed=5');
  await page.waitForTimeout(1200);
  const before = await retraceNow(page);
  // Two seconds without animation frames, as in a hidden tab.
  await page.evaluate(() => {
    const until = performance.now() + 2000;
    while (performance.now() < until) { /* the page stands still */ }
  });
  await page.waitForTimeout(500);
  const after = await retraceNow(page);
  const retraces = after.k - before.k;
  t.diagnostic(`${retraces} retraces in ${(after.at - before.at).toFixed(0)} ms, 2000 of them standing still`);
  assert.ok(retraces < ((after.at - before.at - 2000) / kRetraceMs) + 15, `no replay of the lost time (${retraces} retraces)`);
  assert.ok(after.skipped - before.skipped >= 1900, `the page is told of the time let go (${after.skipped - before.skipped} ms)`);
  await page.keyboard.press('Enter');
  assert.equal((await textRows(page)).code, 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test('Ctrl+Pause is Ctrl-Break: the screen stops after its first row', kLimit, async () => {
  // Whichever effect is drawn, the screen is the same.
  const native = record(['--seed', '5', '--break-at', '1.5']);
  const { page, errors } = await openPage('');
  await page.waitForTimeout(1200);
  await page.keyboard.press('Control+Pause');
  const screen = await textRows(page);
  assert.equal(screen.code, 255);
  assert.deepEqual(screen.rows.map((r) => r.text.trimEnd()), native.text);
  assert.deepEqual(screen.rows[1], { text: '^C', colours: [cssRgb(kVga[10])] });
  assert.deepEqual(errors, []);
  await page.close();
});

// Past the trail's angles' returns to 0 (every 7,500 and 15,000 frames) and
// the wave-lines' phase wrapping round (after 16,384 frames).
for (const [effect, frames, extra] of [['trail', 15100, []], ['wave', 16500, ['--blue', '17']]]) {
  test(`the web build draws the first ${frames} ${effect} frames as the native build does`, kLimit, async () => {
    const nativeRun = recordDigests(yexintro, ['dump', '--effect', effect, '--frames', String(frames), ...extra,
      '--out', '-'], 64000 + 768);
    const [native, web] = await Promise.all([nativeRun,
      lineDigests(process.execPath, [digestTool, effect, String(frames), ...extra.slice(1)])]);
    assert.equal(web.length, frames);
    assert.equal(native.length, frames);
    const first = web.findIndex((d, i) => d !== native[i]);
    assert.equal(first, -1, `frame ${first + 1} differs`);
  });
}

test('once loaded, the page opens again without a network', kLimit, async () => {
  const { page, errors } = await openPage('?effect=wave&seed=5');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
  await page.context().setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.presents.some((p) => p.max > 0), null, { timeout: 10000 });
  await page.waitForTimeout(1200);
  await page.keyboard.press('Enter');
  assert.equal((await textRows(page)).code, 0);
  assert.deepEqual(errors, []);
  // Offline indeed: what the page never loaded is not there.
  assert.equal(await page.evaluate(() => fetch('fonts/LICENSE').then(() => 'online', () => 'offline')), 'offline');
  await page.close();
});

test('a wrong address gets a message and no run', kLimit, async () => {
  const page = await browser.newPage();
  await page.goto(base + '?effect=plasma&blue=30');
  const notice = await page.textContent('#notice');
  assert.match(notice, /effect=plasma: the effect is trail or wave/);
  assert.match(notice, /blue=30: the blue level is a whole number from 0 to 29/);
  assert.equal(await page.isHidden('#screen'), true);
  await page.close();
});

// --- Pictures and information screens of the user's own -------------------

// A copy of the site with the files the tests name beside it, and copies
// of that whose yex-art tags are filled; a second server is another site.
let artDir;
let artServer;
let artBase;
let elsewhere;

function copySite(to, tag) {
  fs.cpSync(site, to, { recursive: true });
  if (tag !== undefined) {
    const file = path.join(to, 'index.html');
    const html = fs.readFileSync(file, 'utf8');
    const stock = '<meta name="yex-art" content="">';
    assert.ok(html.includes(stock), 'the stock page has an empty yex-art tag');
    fs.writeFileSync(file, html.replace(stock, `<meta name="yex-art" content="${tag}">`));
  }
}

// Refused files, each as the desktop program refuses it.
const kBadFiles = [
  { key: 'picture', name: 'wide.png', bytes: () => encodeIndexedPng(300, 10, new Uint8Array(3000), [[0, 0, 0]]) },
  { key: 'picture', name: 'index16.png', bytes: () => encodeIndexedPng(256, 1, new Uint8Array(256).fill(16), Array(17).fill([9, 9, 9])) },
  { key: 'picture', name: 'rgb.png', bytes: () => encodeRgbPng(256, 2, new Uint8Array(256 * 2 * 3).fill(200)) },
  { key: 'picture', name: 'cut.png', bytes: () => picturePng().subarray(0, 120) },
  { key: 'picture', name: 'short.sc5', bytes: () => pictureSc5().subarray(0, 20000) },
  { key: 'picture', name: 'text.sc5', bytes: () => Buffer.from('not a picture\n') },
  { key: 'info', name: 'tall.ans', bytes: () => Buffer.from('row\r\n'.repeat(26), 'latin1') },
  { key: 'info', name: 'escape.ans', bytes: () => Buffer.from('fine\r\n\x1bX', 'latin1') },
  { key: 'info', name: 'huge.txt', bytes: () => Buffer.alloc((1 << 20) + 1, 0x41) },
];

before(async () => {
  artDir = fs.mkdtempSync(path.join(os.tmpdir(), 'yex-art-'));
  copySite(artDir);
  fs.writeFileSync(path.join(artDir, 'pic.png'), picturePng());
  fs.writeFileSync(path.join(artDir, 'pic.sc5'), pictureSc5());
  fs.writeFileSync(path.join(artDir, 'screen.ans'), ansiScreen(kScreenText));
  fs.writeFileSync(path.join(artDir, 'ice.ans'), ansiScreen(kScreenText, { ice: true }));
  for (const bad of kBadFiles) fs.writeFileSync(path.join(artDir, bad.name), bad.bytes());
  elsewhere = await serve(artDir);
  const away = `http://127.0.0.1:${elsewhere.address().port}`;
  copySite(path.join(artDir, 'filled'), 'picture=../pic.sc5&amp;info=../ice.ans');
  copySite(path.join(artDir, 'badtag'), `picture=${away}/pic.png&amp;effect=wave`);
  artServer = await serve(artDir, { '/away.png': `${away}/pic.png` });
  artBase = `http://127.0.0.1:${artServer.address().port}/`;
});

after(() => {
  artServer?.close();
  elsewhere?.close();
  if (artDir) fs.rmSync(artDir, { recursive: true, force: true });
});

// What the desktop program says of a file, run where the files are so
// that it names them as the page does: { taken, lines } (the message, or
// what --verbose says).
function nativeVerdict(key, name) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'yex-art-')), 'run.raw');
  const run = spawnSync(yexintro, [`--${key}`, name, '--verbose', 'record', '--duration', '0.02', '--format', 'raw', '--out', file],
    { cwd: artDir, env: { ...process.env, NO_COLOR: '1' } });
  fs.rmSync(path.dirname(file), { recursive: true });
  assert.ok(run.status === 0 || run.status === 2, `${yexintro} --${key} ${name}: exit ${run.status}`);
  const lines = run.stderr.toString().split('\n').filter((l) => l !== '');
  for (const line of lines) assert.match(line, /^yexintro: /);
  return { taken: run.status === 0, lines: lines.map((l) => l.replace(/^yexintro: /, '')) };
}

function nativeRefusal(key, name) {
  const { taken, lines } = nativeVerdict(key, name);
  assert.ok(!taken, `${name} is refused by ${yexintro}`);
  assert.equal(lines.length, 1);
  return lines[0];
}

// The desktop program's words as the page says them: the page has no
// --quantize, so it offers none.
const kQuantizeHint = ', or give --quantize to have it made into one';
function pageWords(line) {
  return line.replace(kQuantizeHint, '');
}

// A page for refusals, opened once for a table of them.
async function refusalPage() {
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  await page.addInitScript(watchPresents);
  return page;
}

// The page at `query` shows only its notice, and no frame of the intro.
async function refusedAt(page, query) {
  await page.goto(artBase + query);
  await page.waitForSelector('#notice:not([hidden])', { timeout: 10000 });
  await page.waitForTimeout(100);
  const state = await page.evaluate(() => ({
    notice: document.getElementById('notice').textContent,
    role: document.getElementById('notice').getAttribute('role'),
    canvasHidden: document.getElementById('screen').hidden,
    presents: window.presents.length,
    started: document.body.dataset.exitCode !== undefined || !document.getElementById('text').hidden,
  }));
  assert.equal(state.role, 'alert');
  assert.equal(state.canvasHidden, true, 'the canvas is not shown');
  assert.equal(state.presents, 0, 'no frame is drawn');
  assert.equal(state.started, false, 'the intro does not start');
  return state.notice;
}

// The native trail frames with that picture, made before the page runs so
// that a loaded machine's page is not already past them.
function trailFrames(file) {
  return dump(['--effect', 'trail', '--frames', '1500', '--picture', path.join(artDir, file)]);
}

// The trail with that picture: a frame the native build draws with it;
// then, once a key ends the trail, the picture held on the screen in its
// colours.
async function checkShownPicture(page, frames, file) {
  const n = await waitForNativeFrame(page, frames);
  assert.ok(n > 0, `the frame shown is one of the native trail frames with ${file}`);
  await page.keyboard.press('Enter');
  // The held picture comes after a fade: wait for every colour of it.
  await page.waitForFunction((colours) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const seen = new Set();
    for (let i = 0; i < data.length; i += 4) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return colours.every((c) => seen.has(c));
  }, kPictureColours, { polling: 'raf', timeout: 5000 });
  const shot = decodeScreenshot(await page.locator('#screen').screenshot({ path: path.join(out, `picture-${file}.png`) }));
  const seen = histogram(shot.rgba);
  for (const colour of kPictureColours) {
    assert.ok((seen.get(colour) ?? 0) > shot.width * shot.height * 0.02, `colour ${colour.toString(16)} is on the screen`);
  }
}

// The information screen's rows, and its spans with their colours.
async function shownScreen(page) {
  await page.waitForSelector('#text:not([hidden])', { timeout: 15000 });
  const rows = (await page.textContent('#text')).split('\n').map((row) => row.trimEnd());
  while (rows.length > 0 && rows.at(-1) === '') rows.pop();
  const spans = await page.evaluate(() => [...document.querySelectorAll('#text span')].map((span) => {
    // The colours at the start of a blink, and half-way through it.
    const at = (ms) => {
      for (const animation of span.getAnimations()) {
        animation.pause();
        animation.currentTime = ms;
      }
      const style = getComputedStyle(span);
      return { color: style.color, background: style.backgroundColor };
    };
    const on = at(0);
    const off = at(300);
    return { text: span.textContent, ...on, offColor: off.color };
  }));
  return { rows, spans };
}

function nativeScreen(args) {
  const rows = record(['--effect', 'trail', '--seed', '7', '--key-at', '2', ...args]).text;
  while (rows.length > 0 && rows.at(-1) === '') rows.pop();
  return rows;
}

const kTransparent = 'rgba(0, 0, 0, 0)';

// Bit 7 of the second row's attribute: blink, or with iCE colours a bright
// background.
const kScreens = [
  { file: 'screen.ans', picture: 'pic.png', secondRow: { color: cssRgb(kVga[4]), background: cssRgb(kVga[2]), blink: true } },
  { file: 'ice.ans', picture: 'pic.sc5', secondRow: { color: cssRgb(kVga[4]), background: cssRgb(kVga[10]), blink: false } },
];

for (const { file, picture, secondRow } of kScreens) {
  test(`?picture=${picture}&info=${file}: the picture's colours, then the screen's cells`, kLimit, async () => {
    const native = nativeScreen(['--picture', path.join(artDir, picture), '--info', path.join(artDir, file)]);
    const frames = trailFrames(picture);
    const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.addInitScript(watchPresents);
    await page.goto(`${artBase}?effect=trail&seed=7&picture=${picture}&info=${file}`);
    await page.waitForFunction(() => window.presents.some((p) => p.max > 0), null, { timeout: 10000 });
    await checkShownPicture(page, frames, picture);
    const { rows, spans } = await shownScreen(page);
    await page.screenshot({ path: path.join(out, `info-${file}.png`) });
    assert.deepEqual(rows, native);
    assert.deepEqual(native.slice(0, 2), [' Yellow on blue', ' Bit seven  grey']);
    const first = spans.find((s) => s.text.includes('Yellow'));
    assert.deepEqual([first.color, first.background], [cssRgb(kVga[14]), cssRgb(kVga[1])]);
    const second = spans.find((s) => s.text.includes('Bit seven'));
    assert.deepEqual([second.color, second.background], [secondRow.color, secondRow.background]);
    assert.equal(second.offColor, secondRow.blink ? kTransparent : secondRow.color, 'bit 7 blinks without iCE colours only');
    const grey = spans.find((s) => s.text.includes('grey'));
    assert.deepEqual([grey.color, grey.background], [cssRgb(kVga[7]), kTransparent]);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test('a file a reader refuses: its message, as the desktop program words it, and no intro', kLimit, async () => {
  const page = await refusalPage();
  for (const { key, name } of kBadFiles) {
    const expected = pageWords(nativeRefusal(key, name));
    const notice = await refusedAt(page, `?${key}=${name}`);
    assert.equal(notice, expected, `${key}=${name}`);
    assert.doesNotMatch(notice, /--quantize/, `${key}=${name}: the page has no --quantize`);
  }
  await page.close();
});

test('addresses the page does not fetch, and files it cannot fetch', kLimit, async () => {
  const away = `http://127.0.0.1:${elsewhere.address().port}`;
  const cases = [
    [`?picture=${away}/pic.png`, `picture=${away}/pic.png: only files of this site are taken; this one is on ${away}.`],
    [`?picture=//127.0.0.1:${elsewhere.address().port}/pic.png`, /this one is on http:\/\/127\.0\.0\.1:/],
    [`?info=http://localhost:${artServer.address().port}/screen.ans`, /only files of this site are taken; this one is on http:\/\/localhost:/],
    ['?picture=data:image/png;base64,iVBORw0KGgo%3D', /^picture=data:image\/png;base64,iVBORw0KGgo=: only files of this site are taken, by their address \(not a data: address\)\.$/],
    [`?picture=blob:${artBase}0b1e`, /\(not a blob: address\)/],
    ['?info=javascript:alert(1)', /\(not a javascript: address\)/],
    ['?picture=', 'picture=: no file is named.'],
    ['?info=a.ans&info=b.ans', 'info is given 2 times: name one file.'],
    ['?picture=missing.png', "cannot fetch 'missing.png': 404 Not Found"],
    // A redirect to another site fails as the fetch it is.
    ['?picture=away.png', /^cannot fetch 'away\.png': /],
    // The tag is not read when the address names a file, and names no more
    // than the picture and the screen itself.
    ['badtag/?info=../missing.ans', "cannot fetch '../missing.ans': 404 Not Found"],
    ['badtag/', /^the page's yex-art tag: effect: the tag names a picture and an info screen only\.\nthe page's yex-art tag: picture=http:\/\/127\.0\.0\.1:\d+\/pic\.png: only files of this site are taken/],
  ];
  const page = await refusalPage();
  for (const [query, expected] of cases) {
    const notice = await refusedAt(page, query);
    if (typeof expected === 'string') assert.equal(notice, expected, query);
    else assert.match(notice, expected, query);
  }
  await page.close();
  assert.deepEqual(elsewhere.requests, [], 'nothing is fetched from the other site');
});

test('the yex-art tag names the picture and the screen when the address does not, for every run', kLimit, async () => {
  const native = nativeScreen(['--picture', path.join(artDir, 'pic.sc5'), '--info', path.join(artDir, 'ice.ans')]);
  const frames = trailFrames('pic.sc5');
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  await page.addInitScript(watchPresents);
  await page.goto(`${artBase}filled/?effect=trail&seed=7`);
  await page.waitForFunction(() => window.presents.some((p) => p.max > 0), null, { timeout: 10000 });
  await checkShownPicture(page, frames, 'pic.sc5');
  assert.deepEqual((await shownScreen(page)).rows, native);
  await page.click('#again');
  await page.waitForSelector('#text', { state: 'hidden' });
  await checkShownPicture(page, frames, 'pic.sc5');
  assert.deepEqual((await shownScreen(page)).rows, native);
  await page.close();
});

// Every file of the fuzzers' corpora, handed to the module as the page
// hands a file over: taken or refused as yexintro takes or refuses it, in
// the same words, with the same notes.
test("the fuzzers' files: the web build's readers take and refuse them as yexintro does", kLimit, async (t) => {
  const files = [];
  for (const [key, dirs] of [['picture', ['png_picture', 'png', 'sc5']], ['info', ['info_screen']]]) {
    for (const dir of dirs) {
      const from = path.join(root, 'fuzz/corpus', dir);
      fs.cpSync(from, path.join(artDir, 'corpus', dir), { recursive: true });
      for (const name of fs.readdirSync(from).sort()) files.push({ key, kind: key === 'picture' ? 0 : 1, name: `corpus/${dir}/${name}` });
    }
  }
  const page = await refusalPage();
  await page.goto(`${artBase}?effect=plasma`);
  const web = await page.evaluate(async (files) => {
    const { default: createYex } = await import('./yex.js');
    const notes = [];
    const quiet = () => {};
    const yex = await createYex({ yexPage: { present: quiet, mode: quiet, text: quiet, timeSkipped: quiet, note: (n) => notes.push(n) } });
    const verdicts = [];
    for (const { kind, name } of files) {
      const bytes = new Uint8Array(await (await fetch(name)).arrayBuffer());
      notes.length = 0;
      let taken = yex.ccall('yex_art_buffer', 'number', ['number', 'number', 'string'], [kind, bytes.length, name]) === 1;
      if (taken) {
        yex.HEAPU8.set(bytes, yex._yex_art_bytes());
        taken = yex.ccall('yex_art_take', 'number', ['number', 'string'], [kind, name]) === 1;
      }
      verdicts.push({ taken, lines: taken ? [...notes] : [yex.ccall('yex_art_message', 'string', [], [])] });
    }
    return verdicts;
  }, files);
  await page.close();
  assert.ok(files.length >= 20, `the corpora hold ${files.length} files`);
  files.forEach(({ key, name }, i) => {
    const native = nativeVerdict(key, name);
    assert.deepEqual(web[i], { ...native, lines: native.lines.map(pageWords) }, name);
  });
  const taken = web.filter((v) => v.taken);
  t.diagnostic(`${taken.length} of ${files.length} taken, ${taken.filter((v) => v.lines.length > 0).length} of them with notes`);
  assert.ok(taken.length > 0 && taken.length < files.length, 'some files are taken, some refused');
});
