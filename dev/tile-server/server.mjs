// A map tile stand-in for tests and local runs, where the public tile service cannot be reached.
// Answers "/{z}/{x}/{y}.png" with a plain generated tile: land colour, a faint grid and the tile's
// coordinates, so that panning and zooming show.
//
//   node server.mjs [--port N]        (default: env PYLO_TILE_PORT, else 3001)
// prints one JSON line {"port"} once it listens.
import { createServer } from "node:http";
import { fileURLToPath } from "node:url";
import { crc32, deflateSync } from "node:zlib";

const MAX_ZOOM = 18;

/** The tile's coordinates when the path names a tile that exists, else undefined. */
export function parseTilePath(pathname) {
  const match = /^\/(\d{1,2})\/(\d{1,6})\/(\d{1,6})\.png$/.exec(pathname);
  if (!match) return undefined;
  const [z, x, y] = match.slice(1).map(Number);
  const side = 2 ** z;
  if (z > MAX_ZOOM || x >= side || y >= side) return undefined;
  return { z, x, y };
}

const SIZE = 256;
// Palette: land, grid, border, label.
const PALETTE = [0xee, 0xf1, 0xec, 0xe2, 0xe6, 0xdf, 0xd3, 0xd8, 0xd0, 0xa3, 0xaa, 0xa0];
// A 3x5 pixel font for the label, one row a string.
const GLYPHS = {
  0: ["111", "101", "101", "101", "111"],
  1: ["010", "110", "010", "010", "111"],
  2: ["111", "001", "111", "100", "111"],
  3: ["111", "001", "111", "001", "111"],
  4: ["101", "101", "111", "001", "001"],
  5: ["111", "100", "111", "001", "111"],
  6: ["111", "100", "111", "101", "111"],
  7: ["111", "001", "010", "010", "010"],
  8: ["111", "101", "111", "101", "111"],
  9: ["111", "101", "111", "001", "111"],
  "/": ["001", "001", "010", "100", "100"],
};
const SCALE = 2;

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, crc]);
}

/**
 * A plain tile as a PNG: land colour, a faint grid and the tile's coordinates. Raster tiles as the
 * public service sends them, so that the browser decodes them off the page's main thread.
 */
export function tilePng({ z, x, y }) {
  const pixels = Buffer.alloc(SIZE * SIZE);
  for (let row = 0; row < SIZE; row++) {
    for (let col = 0; col < SIZE; col++) {
      const border = row === 0 || col === 0 || row === SIZE - 1 || col === SIZE - 1;
      const grid = row % 64 === 0 || col % 64 === 0;
      pixels[row * SIZE + col] = border ? 2 : grid ? 1 : 0;
    }
  }
  [...`${z}/${x}/${y}`].forEach((char, i) => {
    GLYPHS[char].forEach((bits, gy) =>
      [...bits].forEach((bit, gx) => {
        if (bit !== "1") return;
        for (let dy = 0; dy < SCALE; dy++)
          for (let dx = 0; dx < SCALE; dx++)
            pixels[(8 + gy * SCALE + dy) * SIZE + 8 + i * 4 * SCALE + gx * SCALE + dx] = 3;
      }),
    );
  });
  // Each row starts with filter type 0.
  const raw = Buffer.alloc(SIZE * (SIZE + 1));
  for (let row = 0; row < SIZE; row++) pixels.copy(raw, row * (SIZE + 1) + 1, row * SIZE, (row + 1) * SIZE);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(SIZE, 0);
  header.writeUInt32BE(SIZE, 4);
  header.set([8, 3, 0, 0, 0], 8); // 8-bit palette indices, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("PLTE", Buffer.from(PALETTE)),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

export function startTileServer(port) {
  const server = createServer((req, res) => {
    const tile = req.method === "GET" ? parseTilePath(new URL(req.url ?? "/", "http://x").pathname) : undefined;
    if (!tile) {
      res.writeHead(404, { "content-type": "text/plain" }).end("no such tile");
      return;
    }
    res.writeHead(200, { "content-type": "image/png", "cache-control": "public, max-age=3600" }).end(tilePng(tile));
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const i = process.argv.indexOf("--port");
  const port = Number(i >= 0 ? process.argv[i + 1] : (process.env.PYLO_TILE_PORT ?? 3001));
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`not a port: ${port}`);
    process.exit(2);
  }
  const server = await startTileServer(port);
  console.log(JSON.stringify({ port: server.address().port }));
  const stop = () => server.close(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}
