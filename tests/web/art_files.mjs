// Pictures and information screens of the user's own, written by the web
// tests themselves: an indexed PNG, the same picture as an MSX2 SCREEN 5
// file, ANSI screens with and without a SAUCE record; and a reader for the
// browser's screenshots.
import zlib from 'node:zlib';

// --- PNG ---------------------------------------------------------------------

const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

export function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = kCrcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

const kSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// An 8-bit PNG of one colour type, unfiltered: `pixels` holds `channels`
// bytes a pixel, row after row; `before` are the chunks before IDAT.
function encodePng(width, height, colourType, channels, pixels, before = []) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;  // bits a sample
  ihdr[9] = colourType;
  const row = width * channels;
  const raw = Buffer.alloc((row + 1) * height);
  for (let y = 0; y < height; ++y) {
    raw[y * (row + 1)] = 0;  // no filter
    Buffer.from(pixels.subarray(y * row, (y + 1) * row)).copy(raw, y * (row + 1) + 1);
  }
  return Buffer.concat([kSignature, chunk('IHDR', ihdr), ...before,
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// A palette-based PNG of 8 bits a pixel: pixels are indices, palette [r, g, b]s.
export function encodeIndexedPng(width, height, pixels, palette) {
  return encodePng(width, height, 3, 1, pixels, [chunk('PLTE', Buffer.from(palette.flat()))]);
}

// A truecolour PNG: pixels are red, green, blue bytes.
export function encodeRgbPng(width, height, pixels) {
  return encodePng(width, height, 2, 3, pixels);
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// An 8-bit RGB or RGBA PNG (what Chromium's screenshots are) as RGBA.
export function decodeScreenshot(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0 || (data[9] !== 2 && data[9] !== 6)) throw new Error('an unexpected screenshot');
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; ++i) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      const p = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[y * stride + i] = (x + p) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; ++i) rows.copy(rgba, i * 4, i * channels, i * channels + 3);
  return { width, height, rgba };
}

// --- The test picture ----------------------------------------------------------

// Colours 2..6 as 3-bit levels (an SC5 file's), which the intro shows as
// the VGA's 6-bit levels 8L. The PNG gives each the 8-bit value of that
// level, so that both files make the same screen.
const kLevels3 = [[0, 0, 0], [0, 0, 0], [7, 0, 0], [0, 7, 0], [0, 0, 7], [7, 7, 0], [3, 5, 7]];
export const level8 = (l) => Math.round((l * 255) / 63);
// The colours the picture shows, 0xRRGGBB.
export const kPictureColours = kLevels3.slice(2).map(([r, g, b]) => (level8(8 * r) << 16) | (level8(8 * g) << 8) | level8(8 * b));

// 256x200: four bands of colours 2..5, a stripe of 6 down the left.
function picturePixels() {
  const pixels = new Uint8Array(256 * 200);
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 256; ++x) pixels[y * 256 + x] = x < 32 ? 6 : 2 + Math.floor(y / 50);
  }
  return pixels;
}

export function picturePng() {
  const palette = [];
  for (let k = 0; k < 16; ++k) {
    const levels = kLevels3[k];
    palette.push(levels ? levels.map((l) => level8(8 * l)) : k === 15 ? [255, 255, 255] : [0, 0, 0]);
  }
  return encodeIndexedPng(256, 200, picturePixels(), palette);
}

// A BSAVE file of video addresses 0000h..769Fh: 212 rows of 128 bytes, two
// pixels a byte (the left one high), and the palette at 7680h (red << 4 |
// blue, then green, for each colour).
export function pictureSc5() {
  const end = 0x769f;
  const file = Buffer.alloc(7 + end + 1);
  file.set([0xfe, 0x00, 0x00, end & 0xff, end >> 8, 0x00, 0x00]);
  const pixels = picturePixels();
  for (let y = 0; y < 200; ++y) {
    for (let j = 0; j < 128; ++j) file[7 + y * 128 + j] = (pixels[y * 256 + 2 * j] << 4) | pixels[y * 256 + 2 * j + 1];
  }
  kLevels3.forEach(([r, g, b], k) => {
    file[7 + 0x7680 + 2 * k] = (r << 4) | b;
    file[7 + 0x7680 + 2 * k + 1] = g;
  });
  return file;
}

// An SC5 picture's 200 rows shown as an indexed PNG: two pixels a byte, the
// palette's 3-bit levels at 7680h as the 6-bit levels 8L.
export function sc5AsPng(sc5) {
  const pixels = new Uint8Array(256 * 200);
  for (let i = 0; i < 128 * 200; ++i) pixels.set([sc5[7 + i] >> 4, sc5[7 + i] & 15], 2 * i);
  const palette = Array.from({ length: 16 }, (_, k) => {
    const rb = sc5[7 + 0x7680 + 2 * k], g = sc5[7 + 0x7680 + 2 * k + 1];
    return [rb >> 4, g, rb].map((l) => level8(8 * (l & 7)));
  });
  return encodeIndexedPng(256, 200, pixels, palette);
}

// --- Information screens ------------------------------------------------------

// Yellow on blue, then red on green with bit 7 set (blink, or with iCE
// colours a bright green background), then light grey on black.
export const kScreenText = '\x1b[0;1;33;44m Yellow on blue \x1b[0m\r\n\x1b[5;31;42m Bit seven \x1b[0m grey\r\n';

// The text behind DOS's end of file and a SAUCE record saying an ANSI file
// of 80 columns, with iCE colours when `ice` is set.
export function ansiScreen(text, { ice = false } = {}) {
  const body = Buffer.from(text, 'latin1');
  const sauce = Buffer.alloc(128, 0x20);
  sauce.write('SAUCE00', 0, 'latin1');
  sauce.write('Test screen'.padEnd(35), 7, 'latin1');
  sauce.fill(0x20, 42, 82);
  sauce.write('20261221', 82, 'latin1');
  sauce.writeUInt32LE(body.length, 90);
  sauce[94] = 1;  // character data
  sauce[95] = 1;  // ANSI
  sauce.writeUInt16LE(80, 96);
  sauce.writeUInt16LE(2, 98);
  sauce.fill(0, 100, 104);
  sauce[104] = 0;  // no comment lines
  sauce[105] = ice ? 1 : 0;
  sauce.fill(0, 106, 128);
  return Buffer.concat([body, Buffer.from([0x1a]), sauce]);
}

// A truecolour gradient, which only --quantize takes.
export function gradientPng() {
  const pixels = new Uint8Array(256 * 120 * 3);
  for (let y = 0; y < 120; ++y) {
    for (let x = 0; x < 256; ++x) pixels.set([x, (y * 2) & 255, (x ^ y) & 255], (y * 256 + x) * 3);
  }
  return encodeRgbPng(256, 120, pixels);
}
