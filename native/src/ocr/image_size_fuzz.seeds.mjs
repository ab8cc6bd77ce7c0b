// Seed corpus of image_size_fuzz: the committed receipt pictures, and headers
// that claim 40000 × 40000 pixels in each format whose size is read.
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const folder = process.argv[2];
const fixtures = fileURLToPath(new URL('./testdata/', import.meta.url));

const u32 = (n) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const u16 = (n) => [(n >>> 8) & 255, n & 255];
const big = 40000;

const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...u32(13), ...Buffer.from('IHDR'), ...u32(big), ...u32(big),
  1, 0, 0, 0, 0, 0, 0, 0, 0];
const jpeg = [0xff, 0xd8, 0xff, 0xc0, ...u16(11), 8, ...u16(big), ...u16(big), 1, 1, 0x11, 0, 0xff, 0xd9];
const tiff = [0x49, 0x49, 42, 0, 8, 0, 0, 0, 2, 0, 0, 1, 4, 0, 1, 0, 0, 0, 0x40, 0x9c, 0, 0,
  1, 1, 4, 0, 1, 0, 0, 0, 0x40, 0x9c, 0, 0, 0, 0, 0, 0];
const webp = [...Buffer.from('RIFF'), 30, 0, 0, 0, ...Buffer.from('WEBPVP8X'), 10, 0, 0, 0, 0, 0, 0, 0,
  0x3f, 0x9c, 0, 0x3f, 0x9c, 0];
const heic = [0, 0, 0, 24, ...Buffer.from('ftypheic'), 0, 0, 0, 0, ...Buffer.from('mif1heic'), ...Buffer.from('junk')];

const seeds = [png, jpeg, tiff, webp, heic].map((bytes) => Buffer.from(bytes));
for (const name of readdirSync(fixtures)) seeds.push(readFileSync(join(fixtures, name)));
seeds.forEach((seed, i) => writeFileSync(join(folder, `seed-${i + 1}`), seed));
