// The home-screen icons, drawn at build time: a sight's ring and cross in the game's orange on
// its dark blue, kept inside the middle 80% so a round or squircle mask (a maskable icon) cuts
// nothing of it.
//
//   node web/shell/icons.mjs OUT_DIR
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}

// How much of a pixel the sight covers (0..1), from its distance to the ring and the cross,
// sampled 4x4 for smooth edges.
function coverage(x, y, size) {
  let hits = 0;
  for (let sy = 0; sy < 4; ++sy)
    for (let sx = 0; sx < 4; ++sx) {
      const u = (x + (sx + 0.5) / 4) / size - 0.5, v = (y + (sy + 0.5) / 4) / size - 0.5;
      const r = Math.hypot(u, v);
      const ring = Math.abs(r - 0.27) < 0.035;
      const cross = (Math.abs(u) < 0.022 && Math.abs(v) > 0.1 && Math.abs(v) < 0.36) ||
                    (Math.abs(v) < 0.022 && Math.abs(u) > 0.1 && Math.abs(u) < 0.36);
      const dot = r < 0.035;
      if (ring || cross || dot) ++hits;
    }
  return hits / 16;
}

function icon(size) {
  const back = [22, 30, 48], ink = [242, 140, 40];
  const raw = Buffer.alloc(size * (size * 3 + 1));
  for (let y = 0; y < size; ++y) {
    raw[y * (size * 3 + 1)] = 0;  // no filter
    for (let x = 0; x < size; ++x) {
      const a = coverage(x, y, size);
      for (let c = 0; c < 3; ++c)
        raw[y * (size * 3 + 1) + 1 + x * 3 + c] = Math.round(back[c] + (ink[c] - back[c]) * a);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header), chunk("IDAT", deflateSync(raw, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

const out = process.argv[2];
if (!out) throw new Error("usage: node icons.mjs OUT_DIR");
for (const size of [192, 512]) writeFileSync(join(out, `icon-${size}.png`), icon(size));
