// The maker page's module under Node.js against `yexintro make`: for a
// table of pictures and screens, the files it makes are byte for byte the
// program's, and the rest of the program's site/ is the built site as it
// is (what the page adds to the zip unchanged); for each kind of bad file
// it refuses with the program's own line. The GIF's module, given the art
// the maker module read, makes the program's intro.gif.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ansiScreen, encodeIndexedPng, encodeRgbPng, gradientPng, kScreenText, picturePng, pictureSc5, sc5AsPng } from './art_files.mjs';
import { listFiles } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = process.env.YEX_SITE ?? path.join(root, 'build/web/site');
const yexintro = process.env.YEXINTRO ?? path.join(root, 'build/default/yexintro');
const kLimit = { timeout: 300000 };

// 320x200 of all 16 indices in diagonal bands, the VGA's first colours.
function widePng() {
  const pixels = new Uint8Array(320 * 200);
  for (let y = 0; y < 200; ++y) for (let x = 0; x < 320; ++x) pixels[y * 320 + x] = ((x + y) >> 4) & 15;
  const palette = Array.from({ length: 16 }, (_, k) => [(k & 4) * 42, (k & 2) * 85, (k & 1) * 170]);
  return encodeIndexedPng(320, 200, pixels, palette);
}

const builtin = () => fs.readFileSync(path.join(root, 'assets/intro.sc5'));

const kFiles = {
  'builtin.sc5': builtin,
  'builtin.png': () => sc5AsPng(builtin()),
  'pic.png': picturePng,
  'wide.png': widePng,
  'pic.sc5': pictureSc5,
  'gradient.png': gradientPng,
  'ice.ans': () => ansiScreen(kScreenText, { ice: true }),
  'plain.ans': () => ansiScreen(kScreenText),
  'screen.txt': () => Buffer.from('BOARD NAME\r\n\r\n  Call us at 555-0100 \xb3 24 hours\r\n', 'latin1'),
  // Refused, each for its own reason.
  'narrow.png': () => encodeIndexedPng(300, 10, new Uint8Array(3000), [[0, 0, 0]]),
  'index16.png': () => encodeIndexedPng(256, 1, new Uint8Array(256).fill(16), Array(17).fill([9, 9, 9])),
  'rgb.png': () => encodeRgbPng(256, 2, new Uint8Array(256 * 2 * 3).fill(200)),
  'cut.png': () => picturePng().subarray(0, 120),
  'short.sc5': () => pictureSc5().subarray(0, 20000),
  'text.sc5': () => Buffer.from('not a picture\n'),
  'tall.ans': () => Buffer.from('row\r\n'.repeat(26), 'latin1'),
  'escape.ans': () => Buffer.from('fine\r\n\x1bX', 'latin1'),
  'huge.txt': () => Buffer.alloc((1 << 20) + 1, 0x41),
};

// What is made: a picture (quantized or not), a screen, or both.
const kMade = [
  { picture: 'builtin.sc5' },
  { picture: 'builtin.png', info: 'ice.ans' },
  { picture: 'pic.png', info: 'plain.ans' },
  { picture: 'wide.png' },
  { picture: 'pic.sc5', info: 'screen.txt' },
  { picture: 'gradient.png', quantize: true, info: 'ice.ans' },
  { picture: 'pic.png', quantize: true },
  { info: 'screen.txt' },
];

const kRefused = [
  { picture: 'narrow.png' }, { picture: 'index16.png' }, { picture: 'rgb.png' }, { picture: 'cut.png' },
  { picture: 'short.sc5' }, { picture: 'text.sc5' }, { picture: 'missing.png' },
  { info: 'tall.ans' }, { info: 'escape.ans' }, { info: 'huge.txt' }, {},
];

let dir;
let maker;
let gif;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'yex-maker-'));
  for (const [name, bytes] of Object.entries(kFiles)) fs.writeFileSync(path.join(dir, name), bytes());
  const { default: createMaker } = await import(path.join(site, 'maker.js'));
  maker = await createMaker({ wasmBinary: fs.readFileSync(path.join(site, 'maker.wasm')) });
  const { default: createGif } = await import(path.join(site, 'gif.js'));
  gif = await createGif({ wasmBinary: fs.readFileSync(path.join(site, 'gif.wasm')), yexGifProgress: () => {} });
});

after(() => {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

function args({ picture, quantize, info }) {
  return [...(picture ? ['--picture', picture] : []), ...(quantize ? ['--quantize'] : []), ...(info ? ['--info', info] : [])];
}

// The program, run where the files are so that it names them as the page
// does.
function native(c, out) {
  return spawnSync(yexintro, ['make', ...args(c), '--out', out, '--site', site], { cwd: dir, encoding: 'utf8' });
}

// The module as the page drives it: each file handed over, then the files
// made (with the site's index.html). { files } or { message }.
function web({ picture, quantize, info }) {
  const call = (name, type, types, values) => maker.ccall(name, type, types, values);
  const refused = () => ({ message: call('yex_maker_message', 'string', [], []) });
  for (const kind of [0, 1]) maker._yex_maker_forget(kind);
  const hand = (kind, name, bytes) => {
    if (call('yex_maker_buffer', 'number', ['number', 'number', 'string'], [kind, bytes.length, name]) !== 1) return false;
    maker.HEAPU8.set(bytes, maker._yex_maker_bytes());
    return call('yex_maker_take', 'number', ['number', 'string', 'number'], [kind, name, quantize ? 1 : 0]) === 1;
  };
  const read = (name) => {
    try {
      return fs.readFileSync(path.join(dir, name));
    } catch (e) {
      return null;
    }
  };
  for (const [kind, name] of [[0, picture], [1, info]]) {
    if (!name) continue;
    const bytes = read(name);
    if (bytes === null) return { message: `cannot read '${name}': No such file or directory` };
    if (!hand(kind, name, bytes)) return refused();
  }
  if (!hand(2, 'index.html', fs.readFileSync(path.join(site, 'index.html')))) return refused();
  const count = maker._yex_maker_make(1);
  if (count === 0) return refused();
  const files = { 'intro.gif': webGif() };
  for (let i = 0; i < count; ++i) {
    const name = call('yex_maker_file_name', 'string', ['number'], [i]);
    const at = maker._yex_maker_file_data(i);
    files[name] = Buffer.from(maker.HEAPU8.subarray(at, at + maker._yex_maker_file_size(i)));
  }
  return { files };
}

// The GIF's module as the page's worker drives it, with the maker module's
// art.
function webGif() {
  for (const kind of [0, 1]) {
    const size = maker._yex_maker_art_size(kind);
    const at = maker._yex_maker_art_data(kind);
    gif.HEAPU8.set(maker.HEAPU8.subarray(at, at + size), gif._yex_gif_buffer(size));
    gif._yex_gif_take(kind, maker._yex_maker_art_screen_layout());
  }
  const code = gif.ccall('yex_gif_make', 'number', ['string'], ['/intro.gif']);
  assert.equal(code, 0, gif.ccall('yex_gif_message', 'string', [], []));
  gif.FS.chmod('/intro.gif', 0o644);
  const bytes = Buffer.from(gif.FS.readFile('/intro.gif'));
  gif.FS.unlink('/intro.gif');
  return bytes;
}

test("the maker module's files are yexintro make's, byte for byte", kLimit, () => {
  for (const c of kMade) {
    const what = JSON.stringify(c);
    const out = path.join(dir, `out-${kMade.indexOf(c)}`);
    const run = native(c, out);
    assert.equal(run.status, 0, `${what}: ${run.stderr}`);
    const made = web(c);
    assert.ok(made.files, `${what}: ${made.message}`);
    const programFiles = listFiles(out);
    for (const [name, bytes] of Object.entries(made.files)) {
      assert.ok(programFiles.includes(name), `${what}: ${name} is one of the program's`);
      assert.ok(bytes.equals(fs.readFileSync(path.join(out, name))), `${what}: ${name} as the program's`);
    }
    // Everything else is the built site's files as they are.
    for (const name of programFiles.filter((n) => !(n in made.files))) {
      assert.ok(name.startsWith('site/'), `${what}: ${name}`);
      const built = path.join(site, name.slice('site/'.length));
      assert.ok(fs.readFileSync(path.join(out, name)).equals(fs.readFileSync(built)), `${what}: ${name} as built`);
    }
    assert.deepEqual(listFiles(site).map((n) => `site/${n}`).filter((n) => !programFiles.includes(n)), [],
      `${what}: the whole site is there`);
  }
});

test('a bad file gets the program\'s one line from the maker module, and nothing is made', kLimit, () => {
  for (const c of kRefused) {
    const what = JSON.stringify(c);
    const out = path.join(dir, `refused-${kRefused.indexOf(c)}`);
    const run = native(c, out);
    assert.equal(run.status, 2, what);
    assert.ok(!fs.existsSync(out), `${what}: the program made nothing`);
    const lines = run.stderr.trim().split('\n');
    assert.equal(lines.length, 1, `${what}: ${run.stderr}`);
    const made = web(c);
    assert.equal(made.files, undefined, what);
    assert.equal(`yexintro: ${made.message}`, lines[0], what);
  }
});
