import qrcode from "qrcode-generator";

// The pairing code links a device to the user's WhatsApp account, so it is drawn here and
// never handed to anyone else to draw.

/** Light modules around the code that scanners need to find it. */
const QUIET_ZONE = 4;
/** Bytes the largest code (version 40) holds at level M; more is refused before any work. */
const MAX_BYTES = 2331;

/**
 * The pairing code as an SVG image in a data: address, or null when the text is too long for
 * any QR code.
 */
export function qrImageDataUrl(payload: string): string | null {
  // The encoder maps each char code to one byte; hand it the UTF-8 bytes so any text survives.
  const utf8 = new TextEncoder().encode(payload);
  if (utf8.length > MAX_BYTES) return null;
  const code = qrcode(0, "M");
  code.addData(Array.from(utf8, (byte) => String.fromCharCode(byte)).join(""), "Byte");
  try {
    code.make();
  } catch {
    return null;
  }

  const modules = code.getModuleCount();
  const size = modules + 2 * QUIET_ZONE;
  let path = "";
  for (let row = 0; row < modules; row += 1) {
    // One rectangle per run of dark modules keeps the image small.
    let col = 0;
    while (col < modules) {
      if (!code.isDark(row, col)) {
        col += 1;
        continue;
      }
      const start = col;
      while (col < modules && code.isDark(row, col)) col += 1;
      path += `M${start + QUIET_ZONE} ${row + QUIET_ZONE}h${col - start}v1h${start - col}z`;
    }
  }
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}" shape-rendering="crispEdges">` +
    `<rect width="${size}" height="${size}" fill="#fff"/><path d="${path}" fill="#000"/></svg>`;
  return `data:image/svg+xml;base64,${btoa(svg)}`;
}
