// Compiles the numbered migration scripts and the shared-table registry into a C++ table.
// A script's first line names it: -- description: core double-entry schema
// That line is not part of the script text (nor of its checksum).
import { readdirSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join, dirname } from 'node:path';

const [dir, outFile] = process.argv.slice(2);
const literal = (text) => 'R"wendrosil_sql(' + text + ')wendrosil_sql"';

const scripts = readdirSync(dir)
  .map((name) => ({ name, match: /^(\d+)[-_].*\.sql$/.exec(name) }))
  .filter((f) => f.match)
  .map((f) => ({ version: Number(f.match[1]), text: readFileSync(join(dir, f.name), 'utf8'), name: f.name }))
  .sort((a, b) => a.version - b.version);

let body = '// Generated from native/migrations; do not edit.\n#include "schema/migrations.hpp"\n\nnamespace schema {\n\n';
body += 'const std::vector<SchemaMigration>& migrations() {\n  static const std::vector<SchemaMigration> list = {\n';
for (const s of scripts) {
  const newline = s.text.indexOf('\n');
  const first = s.text.slice(0, newline);
  const m = /^--\s*description:\s*(.+)$/.exec(first);
  if (!m) throw new Error(`${s.name}: the first line must be "-- description: ..."`);
  body += `    {${JSON.stringify(m[1].trim())}, ${s.version}, ${literal(s.text.slice(newline + 1))}},\n`;
}
body += '  };\n  return list;\n}\n\n';
let registry = '{"shared":{},"local":[]}';
try { registry = readFileSync(join(dir, 'sync-tables.json'), 'utf8'); } catch {}
body += `std::string_view sync_tables_json() {\n  return ${literal(registry)};\n}\n\n}  // namespace schema\n`;
mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, body);
