// A zip archive made in the page: each file deflated by the browser's own
// CompressionStream where that gives fewer bytes (stored where it does not,
// or where the browser has none), folders as entries of their own. Enough
// for the maker's download, and smaller than a library of its own.

const kCrcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

async function deflated(bytes) {
  if (typeof CompressionStream !== 'function') return null;
  try {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  } catch {
    return null;  // a browser without deflate-raw
  }
}

// DOS's date and time of `when`, as zip keeps them.
function dosTime(when) {
  const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
  const date = ((when.getFullYear() - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
  return { time, date };
}

// entries: [{ name, bytes }] (a name ending in '/' is a folder). A Blob.
export async function makeZip(entries, when = new Date()) {
  const { time, date } = dosTime(when);
  const encoder = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  for (const { name, bytes = new Uint8Array(0) } of entries) {
    const folder = name.endsWith('/');
    const path = encoder.encode(name);
    const packed = folder ? null : await deflated(bytes);
    const useDeflate = packed !== null && packed.length < bytes.length;
    const data = useDeflate ? packed : bytes;
    const fields = (header, at) => {
      const v = new DataView(header.buffer);
      v.setUint16(at, 20, true);  // version needed: 2.0
      v.setUint16(at + 2, 0x0800, true);  // names in UTF-8
      v.setUint16(at + 4, useDeflate ? 8 : 0, true);
      v.setUint16(at + 6, time, true);
      v.setUint16(at + 8, date, true);
      v.setUint32(at + 10, crc32(bytes), true);
      v.setUint32(at + 14, data.length, true);
      v.setUint32(at + 18, bytes.length, true);
      v.setUint16(at + 22, path.length, true);
      return v;
    };
    const local = new Uint8Array(30 + path.length);
    fields(local, 4).setUint32(0, 0x04034b50, true);
    local.set(path, 30);
    const entry = new Uint8Array(46 + path.length);
    const v = fields(entry, 6);
    v.setUint32(0, 0x02014b50, true);
    v.setUint16(4, 0x031e, true);  // made by: Unix, 3.0
    v.setUint32(38, ((folder ? 0o40755 : 0o100644) << 16 | (folder ? 0x10 : 0)) >>> 0, true);
    v.setUint32(42, offset, true);
    entry.set(path, 46);
    parts.push(local, data);
    central.push(entry);
    offset += local.length + data.length;
  }
  const size = central.reduce((n, e) => n + e.length, 0);
  const end = new Uint8Array(22);
  const v = new DataView(end.buffer);
  v.setUint32(0, 0x06054b50, true);
  v.setUint16(8, entries.length, true);
  v.setUint16(10, entries.length, true);
  v.setUint32(12, size, true);
  v.setUint32(16, offset, true);
  return new Blob([...parts, ...central, end], { type: 'application/zip' });
}
