// A map tile stand-in for tests and local runs, where the public tile service cannot be reached.
// Answers "/{z}/{x}/{y}.png" with a plain generated tile: land colour, a faint grid and the tile's
// coordinates, so that panning and zooming show. The tiles are SVG images (browsers go by the
// content type, not the name).
//
//   node server.mjs [--port N]        (default: env PYLO_TILE_PORT, else 3001)
// prints one JSON line {"port"} once it listens.
import { createServer } from "node:http";
import { fileURLToPath } from "node:url";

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

export function tileSvg({ z, x, y }) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
<rect width="256" height="256" fill="#eef1ec"/>
<path d="M64 0V256M128 0V256M192 0V256M0 64H256M0 128H256M0 192H256" stroke="#e2e6df" stroke-width="1"/>
<path d="M0.5 0.5H255.5V255.5" fill="none" stroke="#d3d8d0" stroke-width="1"/>
<text x="8" y="18" font-family="sans-serif" font-size="11" fill="#a3aaa0">${z}/${x}/${y}</text>
</svg>`;
}

export function startTileServer(port) {
  const server = createServer((req, res) => {
    const tile = req.method === "GET" ? parseTilePath(new URL(req.url ?? "/", "http://x").pathname) : undefined;
    if (!tile) {
      res.writeHead(404, { "content-type": "text/plain" }).end("no such tile");
      return;
    }
    res.writeHead(200, { "content-type": "image/svg+xml", "cache-control": "public, max-age=3600" }).end(tileSvg(tile));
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
