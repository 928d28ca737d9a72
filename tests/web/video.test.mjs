// The videos as a browser shows them: Chromium decodes a frame of each into
// a canvas, and its colours are compared with the PNG still of the same
// moment, which Chromium decodes too.
//
//   YEXINTRO      the native yexintro, which records them
//   YEX_WEB_OUT   where the frames as drawn go, as PNG
//   YEX_CHROMIUM  the browser, when it is not `chromium` on PATH
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './chromium.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const yexintro = process.env.YEXINTRO ?? path.join(root, 'build/default/yexintro');
const out = process.env.YEX_WEB_OUT ?? path.join(root, 'build/web-test');

// A loaded machine may take its time to record, start the browser and
// decode; only a run that hangs should fail on time.
const kLimit = { timeout: 300000 };

// The trail ended by a key at 2 s holds the undisturbed picture for about
// a second; 3.4 s is inside that hold, so a seek that lands a frame early or
// late shows the same picture.
const kRun = ['--effect', 'trail', '--key-at', '2'];
const kAt = 3.4;
const kRetracesPerSecond = 25175000 / 359200;

let dir;
let browser;
let page;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'yex-video-'));
  fs.mkdirSync(out, { recursive: true });
  browser = await launchChromium();
  page = await browser.newPage();
});

after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

function record(name, args) {
  const file = path.join(dir, name);
  const run = spawnSync(yexintro, ['record', '--out', file, ...kRun, ...args], { encoding: 'utf8' });
  assert.equal(run.status, 0, `${yexintro} record --out ${name}: ${run.error ?? run.stderr}`);
  return fs.readFileSync(file);
}

// Chromium's pixels of a picture or of the video frame at `seconds`, drawn
// at width x height into a canvas: RGBA.
async function drawn(bytes, type, width, height, seconds) {
  const base64 = await page.evaluate(async ({ data, type, width, height, seconds }) => {
    const url = URL.createObjectURL(new Blob([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], { type }));
    const until = (target, event) => new Promise((resolve, reject) => {
      target.addEventListener(event, resolve, { once: true });
      target.addEventListener('error', () => reject(new Error(`${type} cannot be shown`)), { once: true });
    });
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    const draw = (source) => {
      context.drawImage(source, 0, 0, width, height);
      return context.getImageData(0, 0, width, height).data;
    };
    let pixels;
    if (type.startsWith('video/')) {
      const source = document.createElement('video');
      source.muted = true;
      source.preload = 'auto';
      source.src = url;
      await until(source, 'loadeddata');
      const first = draw(source);
      source.currentTime = seconds;
      await until(source, 'seeked');
      // On a loaded machine Chromium can say 'seeked' while the first frame
      // (white, as the intro starts) is still the one drawn.
      const same = (a, b) => a.every((v, i) => v === b[i]);
      pixels = draw(source);
      for (let tries = 0; tries < 40 && same(pixels, first); ++tries) {
        await new Promise((resolve) => setTimeout(resolve, 50));
        pixels = draw(source);
      }
    } else {
      const source = new Image();
      source.src = url;
      await source.decode();
      pixels = draw(source);
    }
    let s = '';
    for (let i = 0; i < pixels.length; i += 0x8000) s += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    return btoa(s);
  }, { data: bytes.toString('base64'), type, width, height, seconds });
  return Buffer.from(base64, 'base64');
}

// The frame as drawn, for a look by eye: a PNG made by Chromium itself.
async function keep(rgba, name) {
  const png = await page.evaluate(async ({ data }) => {
    const pixels = Uint8ClampedArray.from(atob(data), (c) => c.charCodeAt(0));
    const canvas = new OffscreenCanvas(640, 400);
    canvas.getContext('2d').putImageData(new ImageData(pixels, 640, 400), 0, 0);
    const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }, { data: rgba.toString('base64') });
  fs.writeFileSync(path.join(out, name), Buffer.from(png, 'base64'));
}

const at = (rgba, width, x, y) => [0, 1, 2].map((c) => rgba[(y * width + x) * 4 + c]);
const key = (rgb) => rgb.join(',');

// Pixels of the 320x200 still whose 5x5 neighbourhood is all one colour:
// there, neither the halved chroma nor the codec's blocks have anything to
// blur.
function uniform(still, x, y) {
  if (x < 2 || y < 2 || x >= 318 || y >= 198) return false;
  const c = key(at(still, 320, x, y));
  for (let dy = -2; dy <= 2; ++dy) {
    for (let dx = -2; dx <= 2; ++dx) if (key(at(still, 320, x + dx, y + dy)) !== c) return false;
  }
  return true;
}

// Per colour of the still's flat areas: how many pixels, and the mean of
// what the 640x400 frame shows of them (each a 2x2 block); and the largest
// difference of one such pixel.
function compare(still, frame) {
  const colours = new Map();
  let worst = 0;
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      if (!uniform(still, x, y)) continue;
      const want = at(still, 320, x, y);
      const shown = [0, 0, 0];
      for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
        at(frame, 640, 2 * x + dx, 2 * y + dy).forEach((v, c) => { shown[c] += v / 4; });
      }
      const entry = colours.get(key(want)) ?? { want, pixels: 0, sum: [0, 0, 0] };
      entry.pixels += 1;
      shown.forEach((v, c) => {
        entry.sum[c] += v;
        worst = Math.max(worst, Math.abs(v - want[c]));
      });
      colours.set(key(want), entry);
    }
  }
  return { colours: [...colours.values()], worst };
}

// The still's colours, within a few levels on each colour's mean; a pixel
// in a flat area within what the codec's loss allows.
for (const { ext, type, pixelLevels } of [
  { ext: 'mp4', type: 'video/mp4', pixelLevels: 12 },
  { ext: 'webm', type: 'video/webm', pixelLevels: 16 },
]) {
  test(`Chromium shows the ${ext} video's frame at ${kAt} s in the still's colours`, kLimit, async (t) => {
    const still = await drawn(record('still.png', ['--at', String(kAt)]), 'image/png', 320, 200, 0);
    // The middle of the frame that shows the still's retrace.
    const retrace = Math.floor(kAt * kRetracesPerSecond);
    const frame = await drawn(record(`run.${ext}`, ['--hold-text', '0']), type, 640, 400,
      (retrace - 0.5) / kRetracesPerSecond);
    await keep(frame, `video-${ext}.png`);

    const { colours, worst } = compare(still, frame);
    const checked = colours.filter((c) => c.pixels >= 16);  // a few flat pixels say little of a mean
    for (const { want, pixels, sum } of checked) {
      const mean = sum.map((s) => s / pixels);
      t.diagnostic(`${key(want)} shown as ${mean.map((m) => m.toFixed(1)).join(',')} (${pixels} pixels)`);
      mean.forEach((m, c) => assert.ok(Math.abs(m - want[c]) <= 3,
        `colour ${key(want)} is shown as ${mean.map((v) => v.toFixed(1))}`));
    }
    t.diagnostic(`largest difference in a flat area: ${worst} levels`);
    assert.ok(worst <= pixelLevels, `a flat area's pixel differs by ${worst} levels`);
    // Black, white, the golds, the silvers and the reds, the red of "#1"
    // among them.
    assert.ok(checked.length >= 10, `${checked.length} colours checked`);
    assert.ok(checked.some((c) => key(c.want) === '227,0,0'), 'the red of #1 is checked');
  });
}
