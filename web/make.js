// The maker page: the user's picture and information screen read by the
// maker module (maker.js, the readers of `yexintro make`), played at once
// by the intro's own player (page.js), and "Download": the zip of what
// `yexintro make` writes, made here, the GIF on a worker. Nothing the user
// gives leaves the page: no request carries it.
import createMaker from './maker.js';
import { player } from './page.js';
import { kEffectNames } from './effects.js';
import { kSiteFiles } from './site-files.js';
import { makeZip } from './zip.js';

const $ = (id) => document.getElementById(id);
const message = $('message');
const download = $('download');
const progress = $('progress');
const progressText = $('progress-text');
const cancel = $('cancel');

const kPicture = 0;
const kInfo = 1;
const kPage = 2;
// The files the maker needs beyond the intro's page, kept for offline use.
const kMakerFiles = ['make.html', 'make.css', 'make.js', 'maker.js', 'maker.wasm', 'gif_worker.js', 'gif.js', 'gif.wasm',
  'zip.js', 'site-files.js'];
const kCache = 'yex-intro';  // sw.js's, which answers from it offline

let maker = null;
// What was taken of each kind: { name, bytes } or null for the intro's own;
// and whether the last file given of each was refused.
const given = { [kPicture]: null, [kInfo]: null };
const refused = { [kPicture]: false, [kInfo]: false };

function say(line) {
  message.textContent = line;
  message.hidden = line === '';
}

function call(name, type, types, values) {
  return maker.ccall(name, type, types, values);
}

// Hands `bytes` to the maker module as `kind`; null, or its one line.
function hand(kind, name, bytes, quantize = false) {
  const refusal = () => call('yex_maker_message', 'string', [], []);
  if (call('yex_maker_buffer', 'number', ['number', 'number', 'string'], [kind, bytes.length, name]) !== 1) return refusal();
  maker.HEAPU8.set(bytes, maker._yex_maker_bytes());
  if (call('yex_maker_take', 'number', ['number', 'string', 'number'], [kind, name, quantize ? 1 : 0]) !== 1) return refusal();
  for (const note of call('yex_maker_notes', 'string', [], []).split('\n').filter(Boolean)) {
    console.info(`yexintro: ${note}`);
  }
  return null;
}

// The files the module makes: { name: bytes }, or its one line.
function madeFiles() {
  const count = maker._yex_maker_make(1);
  if (count === 0) return { problem: call('yex_maker_message', 'string', [], []) };
  const files = {};
  for (let i = 0; i < count; ++i) {
    const at = maker._yex_maker_file_data(i);
    files[call('yex_maker_file_name', 'string', ['number'], [i])] =
      maker.HEAPU8.slice(at, at + maker._yex_maker_file_size(i));
  }
  return { files };
}

function art(kind) {
  const at = maker._yex_maker_art_data(kind);
  return maker.HEAPU8.slice(at, at + maker._yex_maker_art_size(kind));
}

function options() {
  const number = (id, most) => {
    const v = $(id).value.trim();
    return /^\d+$/.test(v) && Number(v) <= most ? Number(v) : -1;
  };
  return { effect: Number($('effect').value), seed: number('seed', 4294967295), blue: number('blue', 29) };
}

// The intro again from its start, with what is taken now. The player's
// module gets the site's copy of the picture (for a quantized one, the
// indexed PNG made of it: the intro's module has no quantizer).
async function replay() {
  await player.stop();
  const made = given[kPicture] || given[kInfo] ? madeFiles().files ?? {} : {};
  for (const [kind, prefix] of [[kPicture, 'site/picture.'], [kInfo, 'site/info.']]) {
    const name = Object.keys(made).find((n) => n.startsWith(prefix));
    if (!name) continue;
    const problem = player.take(kind, given[kind].name, made[name]);
    if (problem !== null) say(problem);
  }
  player.play(options());
}

function updateDownload() {
  download.disabled = refused[kPicture] || refused[kInfo] || (!given[kPicture] && !given[kInfo]);
}

// The last picture file given, read again when --quantize is switched.
let lastPicture = null;

async function take(kind, file) {
  if (kind === kPicture) lastPicture = file;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const quantize = kind === kPicture && $('quantize').checked;
  const problem = hand(kind, file.name, bytes, quantize);
  refused[kind] = problem !== null;
  say(problem ?? '');
  if (problem === null) {
    given[kind] = { name: file.name, bytes };
    $(kind === kPicture ? 'picture-name' : 'info-name').textContent = file.name;
  }
  updateDownload();
  if (problem === null) await replay();
}

// --- Download: the zip, the GIF made on a worker ---------------------------

let worker = null;

function endGif() {
  worker?.terminate();
  worker = null;
  progress.hidden = true;
  cancel.hidden = true;
  progressText.textContent = '';
  updateDownload();
}

function makeGif() {
  return new Promise((resolve, reject) => {
    worker = new Worker('gif_worker.js', { type: 'module' });
    worker.onmessage = ({ data }) => {
      if (data.gif) resolve(data.gif);
      else if (data.error) reject(new Error(data.error));
      else {
        progress.max = data.total;
        progress.value = data.done;
        progressText.textContent = `GIF: frame ${data.done} of ${data.total}`;
      }
    };
    worker.onerror = (event) => reject(new Error(event.message || 'the GIF could not be made'));
    cancel.onclick = () => {
      endGif();
      reject(new Error('cancelled'));
    };
    worker.postMessage({ picture: art(kPicture), screenLayout: maker._yex_maker_art_screen_layout() === 1,
      info: art(kInfo) });
  });
}

async function siteFile(name) {
  const response = await fetch(name, { credentials: 'same-origin' });
  if (!response.ok) throw new Error(`cannot fetch '${name}': ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The entries in the order make writes them, folders before what they hold.
async function zipEntries(made, gif) {
  const entries = [];
  for (const name of ['INTRO.EXE', 'dosbox.conf', 'README.TXT']) entries.push({ name, bytes: made[name] });
  entries.push({ name: 'site/' });
  const folders = new Set();
  for (const name of kSiteFiles) {
    const folder = name.includes('/') ? name.slice(0, name.lastIndexOf('/') + 1) : '';
    if (folder && !folders.has(folder)) {
      folders.add(folder);
      entries.push({ name: `site/${folder}` });
    }
    const bytes = made[`site/${name}`] ?? await siteFile(name);
    entries.push({ name: `site/${name}`, bytes });
  }
  for (const name of Object.keys(made).filter((n) => n.startsWith('site/') && !kSiteFiles.includes(n.slice(5)))) {
    entries.push({ name, bytes: made[name] });
  }
  entries.push({ name: 'intro.gif', bytes: gif });
  return entries;
}

async function onDownload() {
  const { files, problem } = madeFiles();
  if (problem) {
    say(problem);
    return;
  }
  download.disabled = true;
  progress.hidden = false;
  progress.removeAttribute('value');
  cancel.hidden = false;
  progressText.textContent = 'GIF: starting';
  try {
    const gif = await makeGif();
    progressText.textContent = 'zip';
    const zip = await makeZip(await zipEntries(files, gif));
    const link = document.createElement('a');
    link.href = URL.createObjectURL(zip);
    link.download = 'intro.zip';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    document.body.dataset.downloads = String(Number(document.body.dataset.downloads ?? 0) + 1);
  } catch (error) {
    if (error.message !== 'cancelled') say(`The download could not be made: ${error.message}`);
  } finally {
    endGif();
  }
}

// --- Offline: the maker's files and the site's kept in sw.js's cache ------

async function keepForOffline() {
  if (!('caches' in window) || !('serviceWorker' in navigator)) return;
  await navigator.serviceWorker.ready;
  const cache = await caches.open(kCache);
  await cache.addAll([...new Set(['./', ...kMakerFiles, ...kSiteFiles])]);
  $('offline').textContent = 'kept for offline use';
  document.body.dataset.offline = 'ready';
}

// --- Start -------------------------------------------------------------------

function watch(kind, input, drop) {
  input.addEventListener('change', () => {
    if (input.files[0]) take(kind, input.files[0]);
    input.value = '';
  });
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) take(kind, file);
  });
}

async function start() {
  kEffectNames.forEach((name, i) => $('effect').append(new Option(name, String(i))));
  const [makerModule, page] = await Promise.all([createMaker(), siteFile('index.html'), player.start()]);
  maker = makerModule;
  if (hand(kPage, 'index.html', page) !== null) throw new Error('the site has no page to fill');
  watch(kPicture, $('picture'), $('picture-drop'));
  watch(kInfo, $('info'), $('info-drop'));
  $('quantize').addEventListener('change', () => lastPicture && take(kPicture, lastPicture));
  $('play').addEventListener('click', replay);
  $('again').addEventListener('click', replay);
  download.addEventListener('click', onDownload);
  document.body.dataset.ready = 'true';
  keepForOffline().catch(() => {});
  await replay();
}

start().catch((error) => {
  say(`The maker could not start: ${error.message ?? error}`);
  throw error;
});
