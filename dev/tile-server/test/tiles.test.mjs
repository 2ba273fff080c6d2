import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { parseTilePath, startTileServer } from "../server.mjs";

describe("tile paths", () => {
  const cases = [
    ["the top tile", "/0/0/0.png", { z: 0, x: 0, y: 0 }],
    ["a tile at the deepest zoom", "/18/262143/0.png", { z: 18, x: 262143, y: 0 }],
    ["x beyond the zoom's width", "/2/4/0.png", undefined],
    ["y beyond the zoom's height", "/2/0/4.png", undefined],
    ["deeper than the deepest zoom", "/19/0/0.png", undefined],
    ["another image type", "/1/0/0.jpg", undefined],
    ["a path outside the tile tree", "/../etc/passwd", undefined],
    ["negative numbers", "/1/-1/0.png", undefined],
  ];
  for (const [reason, path, tile] of cases) {
    it(reason, () => assert.deepEqual(parseTilePath(path), tile));
  }
});

describe("tile server", () => {
  let server;
  let base;
  before(async () => {
    server = await startTileServer(0);
    base = `http://127.0.0.1:${server.address().port}`;
  });
  after(() => server.close());

  const png = async (path) => {
    const tile = await fetch(`${base}${path}`);
    assert.equal(tile.status, 200);
    assert.equal(tile.headers.get("content-type"), "image/png");
    return Buffer.from(await tile.arrayBuffer());
  };

  it("answers a tile as a 256 pixel PNG, and an unknown path with 404", async () => {
    const tile = await png("/3/2/5.png");
    assert.deepEqual([...tile.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.equal(tile.toString("latin1", 12, 16), "IHDR");
    assert.deepEqual([tile.readUInt32BE(16), tile.readUInt32BE(20)], [256, 256]);
    assert.equal((await fetch(`${base}/3/9/5.png`)).status, 404);
  });

  it("labels each tile with its coordinates", async () => {
    assert.notDeepEqual(await png("/3/2/5.png"), await png("/3/2/6.png"));
  });
});
