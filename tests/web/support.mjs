// What the web tests share: the native build's runs (records, dumps), a
// static server on 127.0.0.1 that logs what is asked of it, and what a
// page's canvas shows.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { crc32, level8 } from './art_files.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const yexintro = process.env.YEXINTRO ?? path.join(root, 'build/default/yexintro');
export const kRecordBytes = 64000 + 768 + 1;

export function record(args) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'yex-web-')), 'run.raw');
  const run = spawnSync(yexintro, ['record', '--format', 'raw', '--out', file, ...args],
    { env: { ...process.env, NO_COLOR: '1' }, maxBuffer: 1 << 20 });
  assert.ok(run.status === 0 || run.status === 255, `${yexintro} record: ${run.error ?? run.stderr}`);
  const stdout = run.stdout;
  const data = fs.readFileSync(file);
  fs.rmSync(path.dirname(file), { recursive: true });
  assert.equal(data.length % kRecordBytes, 0);
  return { data, count: data.length / kRecordBytes, text: screenRows(stdout.toString('latin1')) };
}


// Display memory and colour table after each of the first `frames` effect
// frames, as the native build's dump writes them.
export function dump(args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'yex-web-'));
  const file = path.join(dir, 'frames.dump');
  const run = spawnSync(yexintro, ['dump', '--out', file, ...args]);
  assert.equal(run.status, 0, `${yexintro} dump: ${run.error ?? run.stderr}`);
  const data = fs.readFileSync(file);
  fs.rmSync(dir, { recursive: true });
  return data;
}

// Which dump record (n frames drawn, from 1) a shown frame is, or -1.
export function dumpFrameOf(rgba, frames) {
  const kDumpBytes = 64000 + 768;
  const count = frames.length / kDumpBytes;
  for (let n = 0; n < count; ++n) {
    const rec = frames.subarray(n * kDumpBytes, (n + 1) * kDumpBytes);
    let i = 0;
    for (; i < 64000; ++i) {
      const p = 64000 + rec[i] * 3;
      if (rgba[i * 4] !== level8(rec[p]) || rgba[i * 4 + 1] !== level8(rec[p + 1]) || rgba[i * 4 + 2] !== level8(rec[p + 2])) break;
    }
    if (i === 64000) return n + 1;
  }
  return -1;
}


// The information screen as the native build writes it: rows, trailing
// blanks dropped.
export function screenRows(ansi) {
  const plain = ansi.replace(/\x1b\[[0-9;]*[A-Za-z]/g, '');
  return plain.split('\r\n').map((row) => row.trimEnd());
}


const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.woff2': 'font/woff2',
};

// Serves `dir`; `redirects` sends some paths elsewhere. server.requests
// lists the paths asked for.
export function serve(dir, redirects = {}) {
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    server.requests.push(name);
    if (name in redirects) {
      response.writeHead(302, { location: redirects[name] });
      response.end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'content-type': kTypes[path.extname(file)] ?? 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  server.requests = [];
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}


// Notes the first frames the page hands to its canvas.
export function watchPresents() {
  window.presents = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    if (window.presents.length < 8) {
      let min = 255;
      let max = 0;
      for (let i = 0; i < image.data.length; i += 4) {
        for (let c = 0; c < 3; ++c) {
          const v = image.data[i + c];
          if (v < min) min = v;
          if (v > max) max = v;
        }
      }
      window.presents.push({ at: performance.now(), min, max });
    }
    return put.call(this, image, ...rest);
  };
}


export async function canvasRgba(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(base64, 'base64');
}

// The files of a zip: { name: bytes }, folders left out, each checked
// against its CRC.
export function unzip(zip) {
  const files = {};
  let at = zip.readUInt32LE(zip.length - 22 + 16);
  const count = zip.readUInt16LE(zip.length - 22 + 10);
  for (let i = 0; i < count; ++i) {
    assert.equal(zip.readUInt32LE(at), 0x02014b50, 'a central directory entry');
    const method = zip.readUInt16LE(at + 10);
    const crc = zip.readUInt32LE(at + 16);
    const packed = zip.readUInt32LE(at + 20);
    const nameLength = zip.readUInt16LE(at + 28);
    const extra = zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
    const local = zip.readUInt32LE(at + 42);
    const name = zip.subarray(at + 46, at + 46 + nameLength).toString('utf8');
    at += 46 + nameLength + extra;
    if (name.endsWith('/')) continue;
    const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
    const data = zip.subarray(start, start + packed);
    files[name] = method === 8 ? zlib.inflateRawSync(data) : Buffer.from(data);
    assert.equal(crc32(files[name]), crc, `${name}: its CRC`);
  }
  return files;
}

// Every file below `top`, as paths under it, sorted.
export function listFiles(top, under = '') {
  const found = [];
  for (const entry of fs.readdirSync(path.join(top, under), { withFileTypes: true })) {
    const name = under ? `${under}/${entry.name}` : entry.name;
    if (entry.isDirectory()) found.push(...listFiles(top, name));
    else found.push(name);
  }
  return found.sort();
}
