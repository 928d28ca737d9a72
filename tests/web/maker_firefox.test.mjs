// The maker page in Firefox ESR under Xvfb (maker_firefox.sh starts the
// display), driven through Marionette: a picture and screen chosen, the
// frame shown one of the native build's, a screenshot of the maker, and the
// downloaded zip's files `yexintro make`'s byte for byte.
//
//   YEX_SITE, YEXINTRO, YEX_WEB_OUT   as for page.test.mjs
//   YEX_FIREFOX                       the browser (firefox-esr)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Marionette } from './marionette.mjs';
import { dump, dumpFrameOf, listFiles, serve, unzip, yexintro } from './support.mjs';
import { ansiScreen, kScreenText, picturePng } from './art_files.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = path.resolve(process.env.YEX_SITE ?? path.join(root, 'build/web/site'));
const out = process.env.YEX_WEB_OUT ?? path.join(root, 'build/web-test');
const kLimit = { timeout: 240000 };

let dir;
let server;
let firefox;
let marionette;
let downloads;

async function freePort() {
  const s = net.createServer();
  await new Promise((resolve) => s.listen(0, '127.0.0.1', resolve));
  const { port } = s.address();
  await new Promise((resolve) => s.close(resolve));
  return port;
}

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'yex-maker-firefox-'));
  fs.writeFileSync(path.join(dir, 'pic.png'), picturePng());
  fs.writeFileSync(path.join(dir, 'ice.ans'), ansiScreen(kScreenText, { ice: true }));
  downloads = path.join(dir, 'downloads');
  fs.mkdirSync(downloads);
  server = await serve(site);
  const port = await freePort();
  const profile = path.join(dir, 'profile');
  fs.mkdirSync(profile);
  const prefs = {
    'marionette.port': port,
    'browser.download.dir': downloads,
    'browser.download.folderList': 2,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
    'browser.helperApps.neverAsk.saveToDisk': 'application/zip',
    'browser.shell.checkDefaultBrowser': false,
    'browser.startup.homepage_override.mstone': 'ignore',
    'datareporting.policy.dataSubmissionEnabled': false,
    'toolkit.telemetry.reportingpolicy.firstRun': false,
    'app.update.disabledForTesting': true,
    'network.proxy.type': 0,
  };
  fs.writeFileSync(path.join(profile, 'user.js'),
    Object.entries(prefs).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
  firefox = spawn(process.env.YEX_FIREFOX ?? 'firefox-esr', ['--marionette', '--no-remote', '--profile', profile],
    { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: '1' } });
  marionette = await Marionette.connect(port);
  await marionette.send('WebDriver:NewSession', { capabilities: { alwaysMatch: { acceptInsecureCerts: true } } });
  await marionette.send('WebDriver:SetWindowRect', { width: 1000, height: 900 });
});

after(async () => {
  try {
    await marionette?.send('Marionette:Quit');
  } catch {
    // it may be gone already
  }
  marionette?.close();
  firefox?.kill();
  server?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

test('Firefox ESR: the maker plays the chosen art as the native build draws it, and downloads make\'s files', kLimit, async () => {
  const m = marionette;
  const frames = dump(['--effect', 'trail', '--frames', '1500', '--picture', path.join(dir, 'pic.png')]);
  await m.send('WebDriver:Navigate', { url: `http://127.0.0.1:${server.address().port}/make.html` });
  await m.waitFor('return document.body.dataset.ready === "true";', 'the maker to start');
  await m.script(`const e = document.getElementById('effect');
    e.value = [...e.options].find((o) => o.text === 'trail').value;
    document.getElementById('seed').value = '7';`);
  await m.send('WebDriver:ElementSendKeys', { id: await m.element('#picture'), text: path.join(dir, 'pic.png') });
  await m.send('WebDriver:ElementSendKeys', { id: await m.element('#info'), text: path.join(dir, 'ice.ans') });
  await m.waitFor('return document.getElementById("info-name").textContent === "ice.ans";', 'the screen taken');
  // The canvas shows a frame the native build draws with that picture.
  let n = -1;
  for (let tries = 0; tries < 100 && n <= 0; ++tries) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    const base64 = await m.script(`const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
      return btoa(s);`);
    n = dumpFrameOf(Buffer.from(base64, 'base64'), frames);
  }
  assert.ok(n > 0, 'the frame shown is one of the native trail frames');
  fs.mkdirSync(out, { recursive: true });
  fs.writeFileSync(path.join(out, 'maker-firefox.png'), Buffer.from(await m.send('WebDriver:TakeScreenshot', {}), 'base64'));
  // The download, as the program makes the same.
  await m.send('WebDriver:ElementClick', { id: await m.element('#download') });
  const until = Date.now() + 120000;
  let zipFile;
  while (!(zipFile = fs.readdirSync(downloads).find((f) => f.endsWith('.zip')))) {
    assert.ok(Date.now() < until, 'the zip is downloaded');
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  await m.waitFor('return document.getElementById("progress").hidden;', 'the download to end');
  await new Promise((resolve) => setTimeout(resolve, 500));  // the file written whole
  const zip = unzip(fs.readFileSync(path.join(downloads, zipFile)));
  const made = path.join(dir, 'made');
  const run = spawnSync(yexintro, ['make', '--picture', 'pic.png', '--info', 'ice.ans', '--out', made, '--site', site],
    { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const names = listFiles(made);
  assert.deepEqual(Object.keys(zip).sort(), names);
  for (const name of names) assert.ok(zip[name].equals(fs.readFileSync(path.join(made, name))), `${name} byte for byte`);
});
