// Reads the PNG files the native programs write: 8-bit palette pictures (as
// --frames writes them) and 8-bit RGB, RGBA or palette ones into RGBA.
import { inflateSync } from "node:zlib";

// The unfiltered rows of an 8-bit PNG without interlacing, with its palette
// and transparency chunks.
function decode(bytes) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (!signature.every((b, i) => bytes[i] === b)) throw new Error("not a PNG");
  let width = 0, height = 0, colourType = -1, channels = 0, palette = null, alpha = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      channels = { 2: 3, 3: 1, 6: 4 }[colourType];
      if (body[8] !== 8 || !channels || body[12] !== 0)
        throw new Error("not an 8-bit RGB, RGBA or palette PNG without interlacing");
    } else if (type === "PLTE") {
      palette = body;
    } else if (type === "tRNS") {
      alpha = body;
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      let predictor;
      switch (filter) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) >> 1; break;
        case 4: {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error(`bad PNG filter ${filter}`);
      }
      rows[y * stride + i] = (raw[y * (stride + 1) + 1 + i] + predictor) & 255;
    }
  }
  return { width, height, colourType, channels, rows, palette, alpha };
}

// The pixels' indices and the palette's 8-bit colours.
export function readPalettePng(bytes) {
  const png = decode(bytes);
  if (png.colourType !== 3) throw new Error("not an 8-bit palette PNG");
  const palette = new Uint8Array(768);
  palette.set(png.palette.subarray(0, 768));
  return { width: png.width, height: png.height, indices: png.rows, palette };
}

// RGBA pixels, alpha 255 where the file has none.
export function readRgbaPng(bytes) {
  const { width, height, channels, rows, palette, alpha } = decode(bytes);
  const rgba = new Uint8Array(width * height * 4);
  for (let p = 0; p < width * height; ++p) {
    if (channels === 1) {
      const index = rows[p];
      for (let k = 0; k < 3; ++k) rgba[p * 4 + k] = palette[index * 3 + k];
      rgba[p * 4 + 3] = alpha && index < alpha.length ? alpha[index] : 255;
      continue;
    }
    for (let k = 0; k < 3; ++k) rgba[p * 4 + k] = rows[p * channels + k];
    rgba[p * 4 + 3] = channels === 4 ? rows[p * channels + 3] : 255;
  }
  return { width, height, rgba };
}
