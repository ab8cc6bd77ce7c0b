// Reading a printed page back from its PDF with poppler's tools: the words
// with their boxes (pdftotext -bbox), and the first page as a picture
// (pdftoppm) kept beside the screenshots for a person to look at.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifactsDir } from './harness';

export interface PdfWord {
  text: string;
  xMin: number;
  yMin: number;
  xMax: number;
  yMax: number;
}

export interface PdfText {
  pageWidth: number;
  words: PdfWord[];
}

function withPdfFile<T>(pdf: Buffer, use: (path: string) => T): T {
  const folder = mkdtempSync(join(tmpdir(), 'wendrosil-pdf-'));
  try {
    const path = join(folder, 'page.pdf');
    writeFileSync(path, pdf);
    return use(path);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const unescape = (text: string) => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');

// The words of the first page, in reading order, in PDF points from the
// page's top left corner.
export function pdfFirstPageWords(pdf: Buffer): PdfText {
  const html = withPdfFile(pdf, (path) => execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', path, '-'], { encoding: 'utf8' }));
  const page = /<page width="([\d.]+)"/.exec(html);
  const words = [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)].map((m) => ({
    xMin: Number(m[1]),
    yMin: Number(m[2]),
    xMax: Number(m[3]),
    yMax: Number(m[4]),
    text: unescape(m[5]),
  }));
  return { pageWidth: Number(page?.[1] ?? 0), words };
}

// The first page as test-results/<name>.png.
export function savePdfPicture(pdf: Buffer, name: string): void {
  mkdirSync(artifactsDir, { recursive: true });
  withPdfFile(pdf, (path) => execFileSync('pdftoppm', ['-png', '-r', '80', '-f', '1', '-singlefile', path, join(artifactsDir, name)]));
}
