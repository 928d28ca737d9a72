// The page around the intro: reads what the address asks for, fetches the
// picture and information screen it names, starts a run, shows its frames
// on the canvas and its information screen as text, and turns key presses
// and taps into the keystrokes the intro waits for. The maker page
// (make.html, make.js) runs the same player with the art dropped on it.
import createYex from './yex.js';
import { kEffectNames } from './effects.js';

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const text = document.getElementById('text');
const controls = document.getElementById('controls');
const again = document.getElementById('again');
const notice = document.getElementById('notice');

// --- What the address asks for: ?effect=NAME, ?seed=N, ?blue=R ------------

// "a", "a or b", "a, b or c".
function alternatives(words) {
  return words.length < 2 ? words.join('') : `${words.slice(0, -1).join(', ')} or ${words[words.length - 1]}`;
}

function readOptions(search) {
  const params = new URLSearchParams(search);
  // effect: a place in kEffectNames, -1 for the draw.
  const options = { effect: -1, seed: -1, blue: -1 };
  const problems = [];
  const effect = params.get('effect');
  if (effect !== null) {
    options.effect = kEffectNames.indexOf(effect.toLowerCase());
    if (options.effect < 0) problems.push(`effect=${effect}: the effect is ${alternatives([...kEffectNames].sort())}.`);
  }
  const seed = params.get('seed');
  if (seed !== null) {
    if (/^\d{1,10}$/.test(seed) && Number(seed) <= 4294967295) options.seed = Number(seed);
    else problems.push(`seed=${seed}: the seed is a whole number from 0 to 4294967295 (hundredths of a second after midnight).`);
  }
  const blue = params.get('blue');
  if (blue !== null) {
    if (/^\d{1,2}$/.test(blue) && Number(blue) <= 29) options.blue = Number(blue);
    else problems.push(`blue=${blue}: the blue level is a whole number from 0 to 29.`);
  }
  return { options, problems };
}

// --- The user's picture and information screen: ?picture=URL&info=URL ----
//
// Without either in the address, the page takes them from its
// <meta name="yex-art" content="picture=...&info=..."> (empty: the built-in
// art). Only files of this site are taken: fetched here, then read by the
// module with the very readers of the desktop program's --picture and
// --info, so that a file is refused for the same reasons in the same words.

const kArtKinds = { picture: 0, info: 1 };
// The readers refuse larger files; one byte more is enough to say so.
const kArtMaxBytes = 1 << 20;

// A long address (a data: one) shortened for a message.
function shown(value) {
  return value.length > 80 ? `${value.slice(0, 77)}...` : value;
}

// Where a file named in the address or the tag is, or why it is refused.
function artAddress(key, value) {
  const what = `${key}=${shown(value)}`;
  if (value === '') return { problem: `${what}: no file is named.` };
  let url;
  try {
    url = new URL(value, document.baseURI);
  } catch {
    return { problem: `${what}: this is not an address.` };
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') {
    return { problem: `${what}: only files of this site are taken, by their address (not a ${url.protocol} address).` };
  }
  if (url.origin !== location.origin) {
    return { problem: `${what}: only files of this site are taken; this one is on ${url.origin}.` };
  }
  return { url };
}

// The files to fetch: [{ key, kind, name, url }], and the problems found.
function readArt(search) {
  const requests = [];
  const problems = [];
  let params = new URLSearchParams(search);
  let where = '';
  if (!params.has('picture') && !params.has('info')) {
    params = new URLSearchParams(document.querySelector('meta[name="yex-art"]')?.content ?? '');
    where = 'the page\'s yex-art tag: ';
    for (const key of new Set(params.keys())) {
      if (!(key in kArtKinds)) problems.push(`${where}${key}: the tag names a picture and an info screen only.`);
    }
  }
  for (const [key, kind] of Object.entries(kArtKinds)) {
    const values = params.getAll(key);
    if (values.length === 0) continue;
    if (values.length > 1) {
      problems.push(`${where}${key} is given ${values.length} times: name one file.`);
      continue;
    }
    const { url, problem } = artAddress(key, values[0]);
    if (problem) problems.push(where + problem);
    else requests.push({ key, kind, name: values[0], url });
  }
  return { requests, problems };
}

// The first kArtMaxBytes + 1 bytes of a file of this site.
async function fetchArt(request) {
  let response;
  try {
    // same-origin: a redirect to another site fails too.
    response = await fetch(request.url, { mode: 'same-origin', credentials: 'same-origin' });
  } catch (error) {
    throw new Error(`cannot fetch '${request.name}': ${error.message ?? error}`);
  }
  if (!response.ok) {
    throw new Error(`cannot fetch '${request.name}': ${response.status} ${response.statusText}`.trimEnd());
  }
  return readAtMost(response.body, kArtMaxBytes + 1);
}

// The first `limit` bytes of a body, or all of a shorter one; no body (a
// 204) is no bytes.
async function readAtMost(body, limit) {
  const chunks = [];
  let size = 0;
  if (body) {
    const reader = body.getReader();
    while (size < limit) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      size += value.length;
    }
    reader.cancel().catch(() => {});
  }
  const bytes = new Uint8Array(Math.min(size, limit));
  let at = 0;
  for (const chunk of chunks) {
    const part = chunk.subarray(0, bytes.length - at);
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// Hands a fetched file to the module; the message of its reader if refused.
function takeArt(request, bytes) {
  const args = [request.kind, bytes.length, request.name];
  if (!yex.ccall('yex_art_buffer', 'number', ['number', 'number', 'string'], args)) {
    return yex.ccall('yex_art_message', 'string', [], []);
  }
  if (bytes.length > 0) yex.HEAPU8.set(bytes, yex._yex_art_bytes());
  if (!yex.ccall('yex_art_take', 'number', ['number', 'string'], [request.kind, request.name])) {
    return yex.ccall('yex_art_message', 'string', [], []);
  }
  return null;
}

// --- Keystrokes as the BIOS stores them: scan code high, character low -----

const kScanCodes = {
  Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06, Digit6: 0x07,
  Digit7: 0x08, Digit8: 0x09, Digit9: 0x0a, Digit0: 0x0b, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e,
  Tab: 0x0f, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14, KeyY: 0x15, KeyU: 0x16,
  KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1a, BracketRight: 0x1b, Enter: 0x1c,
  KeyA: 0x1e, KeyS: 0x1f, KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25,
  KeyL: 0x26, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, Backslash: 0x2b, KeyZ: 0x2c,
  KeyX: 0x2d, KeyC: 0x2e, KeyV: 0x2f, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32, Comma: 0x33, Period: 0x34,
  Slash: 0x35, NumpadMultiply: 0x37, Space: 0x39, F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f,
  F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44, Home: 0x47, ArrowUp: 0x48, PageUp: 0x49,
  NumpadSubtract: 0x4a, ArrowLeft: 0x4b, Numpad5: 0x4c, ArrowRight: 0x4d, NumpadAdd: 0x4e, End: 0x4f,
  ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53, IntlBackslash: 0x56, F11: 0x85,
  F12: 0x86, NumpadEnter: 0x1c, NumpadDivide: 0x35, Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49,
  Numpad4: 0x4b, Numpad6: 0x4d, Numpad1: 0x4f, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52,
  NumpadDecimal: 0x53,
};
const kControlCharacters = { Enter: 0x0d, NumpadEnter: 0x0d, Escape: 0x1b, Backspace: 0x08, Tab: 0x09 };
// Keys that, like Shift, Ctrl and Alt on the PC, leave no keystroke.
const kSilentKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock',
  'ScrollLock', 'Fn', 'FnLock', 'Hyper', 'Super', 'Symbol', 'SymbolLock', 'Pause', 'Dead', 'Process', 'Unidentified']);

function keystrokeOf(event) {
  if (kSilentKeys.has(event.key)) return null;
  const scan = kScanCodes[event.code] ?? 0;
  let ch = 0;
  if (event.code in kControlCharacters) {
    ch = kControlCharacters[event.code];
  } else if (event.key.length === 1 && !event.altKey) {
    const c = event.key.charCodeAt(0);
    if (event.ctrlKey && /[a-z]/i.test(event.key)) ch = c & 0x1f;
    else if (c < 0x80) ch = c;
  }
  if (scan === 0 && ch === 0) return null;
  return (scan << 8) | ch;
}

const kEnterKeystroke = 0x1c0d;

// --- The information screen: text cells as text, in their colours ---------

// Code page 437, the PC's characters, for the cells outside printable ASCII.
const kLowGlyphs = ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼';
const kHighGlyphs = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ';

function glyph(code) {
  if (code < 0x20) return kLowGlyphs[code];
  if (code === 0x7f) return '⌂';
  if (code >= 0x80) return kHighGlyphs[code - 0x80];
  return String.fromCharCode(code);
}

// The background of an attribute: bit 7 brightens it (iCE colours) or
// makes the character blink.
function background(attribute, brightBackgrounds) {
  return (attribute >> 4) & (brightBackgrounds ? 15 : 7);
}

// A cell shows nothing when it is a blank on black.
function isEmptyCell(cell, brightBackgrounds) {
  const ch = cell & 0xff;
  return (ch === 0x20 || ch === 0) && background(cell >> 8, brightBackgrounds) === 0;
}

function cellClass(attribute, brightBackgrounds) {
  const b = background(attribute, brightBackgrounds);
  let name = `f${attribute & 15}`;
  if (b !== 0) name += ` b${b}`;
  if (!brightBackgrounds && (attribute & 0x80) !== 0) name += ' blink';
  return name;
}

function showText(cells, columns, rows, cursorRow, brightBackgrounds) {
  const isEmpty = (cell) => isEmptyCell(cell, brightBackgrounds);
  let lastRow = Math.min(cursorRow, rows - 1);
  for (let r = rows - 1; r > lastRow; --r) {
    let empty = true;
    for (let c = 0; c < columns && empty; ++c) empty = isEmpty(cells[r * columns + c]);
    if (!empty) lastRow = r;
  }
  const out = document.createDocumentFragment();
  for (let r = 0; r <= lastRow; ++r) {
    const row = cells.subarray(r * columns, (r + 1) * columns);
    let end = columns;
    while (end > 0 && isEmpty(row[end - 1])) --end;
    let c = 0;
    while (c < end) {
      const attribute = row[c] >> 8;
      let run = '';
      while (c < end && (row[c] >> 8) === attribute) run += glyph(row[c++] & 0xff);
      const span = document.createElement('span');
      span.className = cellClass(attribute, brightBackgrounds);
      span.textContent = run;
      out.append(span);
    }
    if (r < lastRow) out.append('\n');
  }
  text.replaceChildren(out);
  text.hidden = false;
}

// --- The run ---------------------------------------------------------------

let yex = null;
let running = false;
let graphics = false;

function clearCanvas() {
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);
}

const page = {
  present(pixels, width, height, retrace) {
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    // Which retrace of the run is on the screen, for those who measure.
    canvas.dataset.retrace = String(retrace);
  },
  // Page time the intro let go by instead of catching up (a hidden tab, a
  // machine too slow), in all, for the same.
  timeSkipped(ms) {
    canvas.dataset.skippedMs = String(Number(canvas.dataset.skippedMs || 0) + ms);
  },
  mode(isGraphics) {
    graphics = isGraphics;
    stage.dataset.mode = isGraphics ? 'graphics' : 'text';
    canvas.hidden = !isGraphics;
    if (isGraphics) text.hidden = true;
  },
  text(cells, columns, rows, cursorRow, cursorColumn, brightBackgrounds) {
    showText(cells, columns, rows, cursorRow, brightBackgrounds);
  },
  // What the readers made of the user's files (rounded colours, SAUCE).
  note(message) {
    console.info(`yexintro: ${message}`);
  },
};

function onKeyDown(event) {
  if (!running) return;
  if (event.ctrlKey && (event.code === 'Pause' || event.key === 'Cancel')) {
    yex._yex_post_break();
    event.preventDefault();
    return;
  }
  const keystroke = keystrokeOf(event);
  if (keystroke === null) return;
  yex._yex_post_key(keystroke);
  // Browser shortcuts and function keys keep working; the rest is ours.
  if (!event.ctrlKey && !event.metaKey && !event.altKey && !/^F\d+$/.test(event.code)) event.preventDefault();
}

function onPointerDown(event) {
  if (!running || !graphics) return;
  yex._yex_post_key(kEnterKeystroke);
  event.preventDefault();
}

let playing = Promise.resolve();

function play(options) {
  playing = run(options);
  return playing;
}

async function run(options) {
  running = true;
  controls.hidden = true;
  text.hidden = true;
  text.replaceChildren();
  delete document.body.dataset.exitCode;
  clearCanvas();
  page.mode(true);
  const code = await yex.ccall('yex_run', 'number', ['number', 'number', 'number'],
    [options.effect, options.seed, options.blue], { async: true });
  running = false;
  document.body.dataset.exitCode = String(code);
  controls.hidden = false;
  if (!text.hidden) text.focus({ preventScroll: true });
}

// The problems instead of the intro: nothing of it is shown.
function refuse(problems) {
  canvas.hidden = true;
  notice.textContent = problems.join('\n');
  notice.hidden = false;
}

// Every file fetched, then read; the problems of all of them.
async function loadArt(requests, module) {
  const fetched = await Promise.allSettled(requests.map(fetchArt));
  yex = await module;
  const problems = fetched.filter((f) => f.status === 'rejected').map((f) => f.reason.message);
  if (problems.length > 0) return problems;
  requests.forEach((request, i) => {
    const problem = takeArt(request, fetched[i].value);
    if (problem !== null) problems.push(problem);
  });
  return problems;
}

async function start() {
  const { options, problems } = readOptions(location.search);
  const art = readArt(location.search);
  problems.push(...art.problems);
  if (problems.length > 0) {
    refuse(problems);
    return;
  }
  const module = createYex({ yexPage: page });
  const artProblems = await loadArt(art.requests, module);
  if (artProblems.length > 0) {
    refuse(artProblems);
    return;
  }
  clearCanvas();
  window.addEventListener('keydown', onKeyDown);
  canvas.addEventListener('pointerdown', onPointerDown);
  again.addEventListener('click', () => play(options));
  await play(options);
}

// For the maker page: the player on its module, a run with options, the
// end of a run (at once, at its next wait), and the art handed in
// as the address's files are.
export const player = {
  async start() {
    yex = await createYex({ yexPage: page });
    clearCanvas();
    window.addEventListener('keydown', onKeyDown);
    canvas.addEventListener('pointerdown', onPointerDown);
  },
  play,
  async stop() {
    if (running) yex._yex_stop();
    await playing;
  },
  take: (kind, name, bytes) => takeArt({ kind, name }, bytes),
};

// A copy of the site for opening it offline, where the browser allows it
// (https, or this machine); without it the page works all the same.
if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});

if (document.documentElement.dataset.page !== 'maker') {
  start().catch((error) => {
    notice.textContent = `The intro could not start: ${error.message ?? error}`;
    notice.hidden = false;
    throw error;
  });
}
