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

  it("answers a tile as an image, and an unknown path with 404", async () => {
    const tile = await fetch(`${base}/3/2/5.png`);
    assert.equal(tile.status, 200);
    assert.equal(tile.headers.get("content-type"), "image/svg+xml");
    assert.match(await tile.text(), /3\/2\/5/);
    assert.equal((await fetch(`${base}/3/9/5.png`)).status, 404);
  });
});
