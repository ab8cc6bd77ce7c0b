// Seed corpora of the spreadsheet fuzz targets: the generated fixtures in
// testdata/ (see scripts/make-spreadsheet-fixtures.sh), less the two that take
// seconds each by design (the zip bomb, the deeply nested cell), which would
// leave a short run no time to mutate anything else.
import { copyFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const testdata = fileURLToPath(new URL('./testdata/', import.meta.url));
const slow = new Set(['zip-bomb.xlsx', 'deep-nesting.ods']);

export function writeSeeds(folder, wanted = () => true) {
  for (const name of readdirSync(testdata))
    if (!slow.has(name) && wanted(name)) copyFileSync(join(testdata, name), join(folder, name));
}
