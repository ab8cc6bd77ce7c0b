// Turns the built front end (the dist folder) into a C++ asset table: every file
// compressed with brotli, with its path and plain length.
//
// Brotli's quality 6 packs the page in about 50 ms, its best quality (11)
// takes seconds for 8% fewer bytes, which a page served from this computer
// doesn't need: `make run` after a change to one file waits for this step.
// The table is written only when it differs, so an unchanged page
// recompiles and relinks nothing.
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync, mkdirSync } from 'node:fs';
import { join, relative, dirname } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const [distDir, outFile] = process.argv.slice(2);

function walk(dir) {
  let files = [];
  let entries = [];
  try { entries = readdirSync(dir); } catch { return files; }
  for (const name of entries.sort()) {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) files = files.concat(walk(full));
    else files.push(full);
  }
  return files;
}

function cString(bytes) {
  // Octal escapes keep the generated source small and compile quickly.
  let out = '';
  let line = '';
  for (const b of bytes) {
    line += '\\' + b.toString(8);
    if (line.length > 120) { out += `    "${line}"\n`; line = ''; }
  }
  if (line) out += `    "${line}"\n`;
  return out || '    ""\n';
}

const files = walk(distDir);
let body = '// Generated from the built front end; do not edit.\n#include "shell/assets.hpp"\n\nnamespace shell {\nnamespace {\n';
const entries = [];
files.forEach((file, i) => {
  const plain = readFileSync(file);
  const packed = brotliCompressSync(plain, { params: { [constants.BROTLI_PARAM_QUALITY]: 6 } });
  body += `const char asset_${i}[] =\n${cString(packed)};\n`;
  entries.push(`  {"/${relative(distDir, file).split('\\').join('/')}", {asset_${i}, ${packed.length}}, ${plain.length}},`);
});
body += '}  // namespace\n\nconst std::vector<Asset>& embedded_assets() {\n  static const std::vector<Asset> table = {\n';
body += entries.join('\n') + '\n  };\n  return table;\n}\n\n}  // namespace shell\n';
mkdirSync(dirname(outFile), { recursive: true });
const unchanged = existsSync(outFile) && readFileSync(outFile, 'utf8') === body;
if (!unchanged) writeFileSync(outFile, body);
