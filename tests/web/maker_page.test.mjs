// The maker page (make.html) in Chromium, driven by Playwright: for a table
// of pictures and screens chosen on it, the intro it plays shows the
// native build's frames and screen, and its download holds `yexintro
// make`'s files byte for byte; a bad file gets the program's line and no
// download; with the server stopped after the first visit it still works;
// and no request carries the user's files.
//
//   YEX_SITE, YEXINTRO, YEX_WEB_OUT, YEX_CHROMIUM   as for page.test.mjs
//   YEX_ART_FILL     yex-art-fill: with YEX_MAKER_DOS, its picture and
//                    screen are one more case, whose zip's INTRO.EXE and art
//   YEX_MAKER_DOS    are left in this folder for maker_dos.sh (DOSBox)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './chromium.mjs';
import { canvasRgba, dump, dumpFrameOf, listFiles, record, serve, unzip, watchPresents, yexintro } from './support.mjs';
import { ansiScreen, encodeIndexedPng, encodeRgbPng, gradientPng, kScreenText, picturePng, pictureSc5, sc5AsPng } from './art_files.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = path.resolve(process.env.YEX_SITE ?? path.join(root, 'build/web/site'));
const kLimit = { timeout: 300000 };
const kSiteFileSet = new Set(listFiles(site));

function widePng() {
  const pixels = new Uint8Array(320 * 200);
  for (let y = 0; y < 200; ++y) for (let x = 0; x < 320; ++x) pixels[y * 320 + x] = 2 + (((x >> 5) + (y >> 5)) % 5);
  const palette = Array.from({ length: 16 }, (_, k) => [(k & 4) * 63, (k & 2) * 127, (k & 1) * 255]);
  return encodeIndexedPng(320, 200, pixels, palette);
}

const kFiles = {
  'pic.png': picturePng,
  'wide.png': widePng,
  'pic.sc5': pictureSc5,
  'gradient.png': gradientPng,
  'ice.ans': () => ansiScreen(kScreenText, { ice: true }),
  'screen.txt': () => Buffer.from('BOARD NAME\r\n\r\n  Call us at 555-0100, 24 hours\r\n', 'latin1'),
  'builtin.png': () => sc5AsPng(fs.readFileSync(path.join(root, 'assets/intro.sc5'))),
  'narrow.png': () => encodeIndexedPng(300, 10, new Uint8Array(3000), [[0, 0, 0]]),
  'rgb.png': () => encodeRgbPng(256, 2, new Uint8Array(256 * 2 * 3).fill(200)),
  'short.sc5': () => pictureSc5().subarray(0, 20000),
  'tall.ans': () => Buffer.from('row\r\n'.repeat(26), 'latin1'),
  'escape.ans': () => Buffer.from('fine\r\n\x1bX', 'latin1'),
};

// Shown, then downloaded. `zip` marks the ones whose zip is compared (each
// costs a GIF on both sides).
const kMade = [
  { picture: 'pic.png', info: 'ice.ans', zip: true },
  { picture: 'wide.png', info: 'screen.txt' },
  { picture: 'pic.sc5' },
  { picture: 'gradient.png', quantize: true, zip: true },
  { picture: 'builtin.png', info: 'screen.txt' },
];
const dosOut = process.env.YEX_MAKER_DOS;
if (dosOut && process.env.YEX_ART_FILL) kMade.push({ picture: 'board.png', info: 'board.ans', zip: true, dos: true });

const kRefused = [{ picture: 'narrow.png' }, { picture: 'rgb.png' }, { picture: 'short.sc5' },
  { info: 'tall.ans' }, { info: 'escape.ans' }];

let dir;
let server;
let base;
let browser;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'yex-maker-page-'));
  for (const [name, bytes] of Object.entries(kFiles)) fs.writeFileSync(path.join(dir, name), bytes());
  if (kMade.some((c) => c.dos)) {
    // The DOS art tests' own picture and screen (a whole screen, iCE colours).
    const fixtures = path.join(dir, 'fixtures');
    fs.mkdirSync(fixtures);
    const fill = spawnSync(process.env.YEX_ART_FILL, ['fixtures', fixtures], { encoding: 'utf8' });
    assert.equal(fill.status, 0, fill.stderr);
    fs.copyFileSync(path.join(fixtures, 'picture.png'), path.join(dir, 'board.png'));
    fs.copyFileSync(path.join(fixtures, 'info.ans'), path.join(dir, 'board.ans'));
  }
  server = await serve(site);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// Every request the page makes, with what it sends.
function logRequests(page) {
  const log = [];
  page.on('request', (request) => log.push({ url: request.url(), method: request.method(), body: request.postDataBuffer() }));
  return log;
}

// The page ready, with the trail and seed 7 chosen.
async function openMaker(context) {
  const page = await context.newPage({ viewport: { width: 1000, height: 900 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.addInitScript(watchPresents);
  await page.goto(`${base}make.html`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 30000 });
  await page.selectOption('#effect', { label: 'trail' });
  await page.fill('#seed', '7');
  return { page, errors };
}

async function choose(page, { picture, quantize, info }) {
  await page.setChecked('#quantize', Boolean(quantize));
  if (picture) await page.setInputFiles('#picture', path.join(dir, picture));
  if (info) await page.setInputFiles('#info', path.join(dir, info));
}

function artArgs({ picture, quantize, info }) {
  return [...(picture ? ['--picture', path.join(dir, picture)] : []), ...(quantize ? ['--quantize'] : []),
    ...(info ? ['--info', path.join(dir, info)] : [])];
}

async function downloadZip(page) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), page.click('#download')]);
  return fs.readFileSync(await download.path());
}

test('what the maker plays and downloads is what the program shows and makes', kLimit, async (t) => {
  const context = await browser.newContext({ acceptDownloads: true });
  for (const c of kMade) {
    const what = JSON.stringify(c);
    const frames = dump(['--effect', 'trail', '--frames', '1500', ...artArgs({ ...c, info: undefined })]);
    const native = record(['--effect', 'trail', '--seed', '7', '--key-at', '2', ...artArgs(c)]);
    const { page, errors } = await openMaker(context);
    const requests = logRequests(page);
    await page.evaluate(() => { window.presents.length = 0; });
    await choose(page, c);
    // The frame shown after the fade is one the native build draws.
    await page.waitForFunction(() => window.presents.some((p) => p.max > 0), null, { timeout: 20000 });
    let n = -1;
    for (let tries = 0; tries < 60 && n <= 0; ++tries) {
      await page.waitForTimeout(100);
      n = dumpFrameOf(await canvasRgba(page), frames);
    }
    assert.ok(n > 0, `${what}: the frame shown is one of the native trail frames`);
    // A key ends the trail; the screen left is the native run's.
    await page.keyboard.press('Enter');
    await page.waitForSelector('#text:not([hidden])', { timeout: 20000 });
    const trimmed = (rows) => {
      const r = rows.map((row) => row.trimEnd());
      while (r.length > 0 && r.at(-1) === '') r.pop();
      return r;
    };
    // The native run writes the screen's code page 437 as UTF-8.
    const nativeRows = native.text.map((row) => Buffer.from(row, 'latin1').toString('utf8'));
    assert.deepEqual(trimmed((await page.textContent('#text')).split('\n')), trimmed(nativeRows), `${what}: the screen`);
    if (c.zip) {
      const zip = unzip(await downloadZip(page));
      if (c.dos) {
        fs.rmSync(dosOut, { recursive: true, force: true });
        fs.mkdirSync(dosOut, { recursive: true });
        for (const [from, to] of [['INTRO.EXE', 'INTRO.EXE'], ['site/picture.png', 'picture.png'], ['site/info.ans', 'info.ans']]) {
          fs.writeFileSync(path.join(dosOut, to), zip[from]);
        }
      }
      // The program with the same files, named as the page names them.
      const out = path.join(dir, `made-${kMade.indexOf(c)}`);
      const run = spawnSync(yexintro, ['make', ...artArgs(c).map((a) => path.basename(a)), '--out', out, '--site', site],
        { cwd: dir, encoding: 'utf8' });
      assert.equal(run.status, 0, `${what}: ${run.stderr}`);
      const made = listFiles(out);
      assert.deepEqual(Object.keys(zip).sort(), made, `${what}: the zip holds the program's files`);
      for (const name of made) assert.ok(zip[name].equals(fs.readFileSync(path.join(out, name))), `${what}: ${name} byte for byte`);
      t.diagnostic(`${what}: ${made.length} files as the program's`);
    }
    // No request carries what was chosen: each is a GET of the site's own
    // files, with no body.
    const chosen = [c.picture, c.info].filter(Boolean);
    for (const r of requests) {
      assert.equal(r.method, 'GET', r.url);
      assert.ok(r.url.startsWith(base) || r.url.startsWith('blob:'), r.url);
      assert.equal(r.body, null, r.url);
      const file = decodeURIComponent(new URL(r.url).pathname.slice(1));
      assert.ok(r.url.startsWith('blob:') || kSiteFileSet.has(file) || file === '', `${what}: ${r.url} is one of the site's files`);
      for (const name of chosen) assert.ok(!r.url.includes(name), r.url);
    }
    assert.deepEqual(errors, [], what);
    await page.close();
  }
  await context.close();
});

test('a bad file gets the program\'s one line on the maker page, and no download', kLimit, async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  const { page } = await openMaker(context);
  for (const c of kRefused) {
    const what = JSON.stringify(c);
    const name = c.picture ?? c.info;
    const run = spawnSync(yexintro, [c.picture ? '--picture' : '--info', name, 'make', '--out', path.join(dir, 'never'), '--no-site'],
      { cwd: dir, encoding: 'utf8' });
    assert.equal(run.status, 2, what);
    await choose(page, c);
    await page.waitForFunction(() => !document.getElementById('message').hidden, null, { timeout: 10000 });
    assert.equal(`yexintro: ${await page.textContent('#message')}`, run.stderr.trim(), what);
    assert.equal(await page.isDisabled('#download'), true, `${what}: no download`);
  }
  await context.close();
});

test('once visited, the maker works with the server stopped', kLimit, async () => {
  const own = await serve(site);
  const address = `http://127.0.0.1:${own.address().port}/make.html`;
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => document.body.dataset.offline === 'ready', null, { timeout: 60000 });
  const closed = new Promise((resolve) => own.close(resolve));
  own.closeAllConnections();
  await closed;
  await assert.rejects(fetch(address), 'the server is stopped');
  const asked = own.requests.length;
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 30000 });
  assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the service worker answers');
  await page.setInputFiles('#picture', path.join(dir, 'pic.sc5'));
  const zip = unzip(await downloadZip(page));
  assert.ok(zip['INTRO.EXE'] && zip['intro.gif'] && zip['site/picture.sc5'], 'the zip is made offline');
  assert.equal(own.requests.length, asked, 'nothing reached the stopped server');
  await context.close();
});

test('the GIF shows its frames done of all, and Cancel stops it with no download', kLimit, async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  const { page, errors } = await openMaker(context);
  await page.setInputFiles('#picture', path.join(dir, 'pic.png'));
  let downloads = 0;
  page.on('download', () => ++downloads);
  await page.click('#download');
  await page.waitForFunction(() => /^GIF: frame [1-9]\d* of \d+$/.test(document.getElementById('progress-text').textContent),
    null, { timeout: 30000, polling: 'raf' });
  const [done, all] = (await page.textContent('#progress-text')).match(/\d+/g).map(Number);
  assert.ok(done < all, `${done} of ${all}`);
  await page.click('#cancel');
  await page.waitForTimeout(3000);
  assert.equal(downloads, 0, 'nothing is downloaded');
  assert.equal(await page.isVisible('#progress'), false);
  assert.equal(await page.isDisabled('#download'), false, 'Download can be asked again');
  assert.equal(await page.textContent('#message'), '');
  // And asked again, it gives the zip.
  const zip = unzip(await downloadZip(page));
  assert.ok(zip['intro.gif'].length > 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a file dropped on the page is taken as a chosen one', kLimit, async () => {
  const context = await browser.newContext();
  const { page, errors } = await openMaker(context);
  const drop = (selector, name) => page.evaluate(([selector, name, base64]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    document.querySelector(selector).dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [selector, name, fs.readFileSync(path.join(dir, name)).toString('base64')]);
  await drop('#picture-drop', 'narrow.png');
  await page.waitForFunction(() => !document.getElementById('message').hidden, null, { timeout: 10000 });
  const refused = spawnSync(yexintro, ['--picture', 'narrow.png', 'make', '--out', path.join(dir, 'never'), '--no-site'],
    { cwd: dir, encoding: 'utf8' });
  assert.equal(`yexintro: ${await page.textContent('#message')}`, refused.stderr.trim());
  assert.equal(await page.isDisabled('#download'), true);
  await drop('#info-drop', 'ice.ans');
  await page.waitForFunction(() => document.getElementById('info-name').textContent === 'ice.ans', null, { timeout: 10000 });
  await drop('#picture-drop', 'pic.png');
  await page.waitForFunction(() => document.getElementById('picture-name').textContent === 'pic.png', null, { timeout: 10000 });
  assert.equal(await page.isHidden('#message'), true);
  assert.equal(await page.isDisabled('#download'), false, 'both taken: Download is offered');
  assert.deepEqual(errors, []);
  await context.close();
});
