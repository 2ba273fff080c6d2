import qrcode from "qrcode-generator";
import { describe, expect, it } from "vitest";
import { qrImageDataUrl } from "./qrImage";

const PAIRING = "2@Y3J5cHRvIHBhaXJpbmcgcmVmZXJlbmNl,bm9pc2Uga2V5,aWRlbnRpdHkga2V5,YWR2IHNlY3JldA==";

function svgOf(payload: string): Document {
  const url = qrImageDataUrl(payload);
  if (url === null) throw new Error("no image");
  const prefix = "data:image/svg+xml;base64,";
  expect(url.startsWith(prefix)).toBe(true);
  const doc = new DOMParser().parseFromString(atob(url.slice(prefix.length)), "image/svg+xml");
  expect(doc.querySelector("parsererror")).toBeNull();
  return doc;
}

/** The dark cells the image paints, read back from its path. */
function paintedCells(doc: Document): { size: number; dark: Set<string> } {
  const size = Number(doc.documentElement.getAttribute("viewBox")!.split(" ")[2]);
  const dark = new Set<string>();
  const d = doc.querySelector("path")!.getAttribute("d")!;
  for (const [, x, y, width] of d.matchAll(/M(\d+) (\d+)h(\d+)v1h-\3z/g)) {
    for (let i = 0; i < Number(width); i += 1) dark.add(`${Number(x) + i},${y}`);
  }
  expect(d.replace(/M(\d+) (\d+)h(\d+)v1h-\3z/g, "")).toBe("");
  return { size, dark };
}

describe("pairing QR image", () => {
  it("is a self-contained SVG that refers to nothing outside itself", () => {
    const doc = svgOf(PAIRING);
    const markup = doc.documentElement.outerHTML;
    expect(markup).not.toMatch(/href|url\(|<image|<script|<foreignObject/i);
    // The only address in it is the SVG namespace, which is never fetched.
    expect(markup.match(/https?:\/\/[^"]*/g)).toEqual(["http://www.w3.org/2000/svg"]);
    expect(markup).not.toContain("Y3J5cHRv");
  });

  it("paints exactly the code's dark modules inside a light quiet zone of four modules", () => {
    const reference = qrcode(0, "M");
    reference.addData(PAIRING, "Byte");
    reference.make();
    const modules = reference.getModuleCount();

    const { size, dark } = paintedCells(svgOf(PAIRING));
    expect(size).toBe(modules + 8);
    const expected = new Set<string>();
    for (let row = 0; row < modules; row += 1) {
      for (let col = 0; col < modules; col += 1) if (reference.isDark(row, col)) expected.add(`${col + 4},${row + 4}`);
    }
    expect(dark).toEqual(expected);
  });

  it.each([
    ["two pairing codes", "2@first,key", "2@second,key"],
    ["texts one character apart", "2@abc", "2@abd"],
    // Characters outside Latin-1 are not folded onto control bytes.
    ["a letter and the byte its low bits name", "\u0105", "\u0005"],
  ])("differs for %s", (_name, a, b) => {
    expect(qrImageDataUrl(a)).not.toBe(qrImageDataUrl(b));
  });

  it.each([
    ["the largest code", 2331, true],
    ["one byte more", 2332, false],
    ["a runaway text", 100_000, false],
  ])("%s of %i bytes can be drawn: %s", (_name, length, drawn) => {
    expect(qrImageDataUrl("a".repeat(length)) !== null).toBe(drawn);
  });
});
