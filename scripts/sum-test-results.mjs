// Sums the suites' results into the closing line "N passed, N failed".
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { join } from 'node:path';

const [dir, failedSuites] = process.argv.slice(2);
let passed = 0;
let failed = 0;

// Every ctest run (the plain build and the sanitizer build) ends with its summary line.
for (const name of readdirSync(dir).filter((file) => /^ctest.*\.txt$/.test(file))) {
  const ctest = readFileSync(join(dir, name), 'utf8');
  const summary = /(\d+)% tests passed, (\d+) tests failed out of (\d+)/.exec(ctest);
  if (summary) {
    failed += Number(summary[2]);
    passed += Number(summary[3]) - Number(summary[2]);
  }
}

// Other runners (the fuzz targets) leave a file "*.counts" holding "N passed, N failed".
for (const name of readdirSync(dir).filter((file) => file.endsWith('.counts'))) {
  const counts = /(\d+) passed, (\d+) failed/.exec(readFileSync(join(dir, name), 'utf8'));
  if (counts) {
    passed += Number(counts[1]);
    failed += Number(counts[2]);
  }
}

for (const name of ['unit.json', 'e2e.json']) {
  const file = join(dir, name);
  if (!existsSync(file)) continue;
  const report = JSON.parse(readFileSync(file, 'utf8'));
  passed += report.numPassedTests ?? 0;
  failed += report.numFailedTests ?? 0;
}

// A suite that failed without reporting a failed test (a crash, a build error)
// still counts as a failure.
const suiteFailures = Number(failedSuites);
if (suiteFailures > 0 && failed === 0) failed = suiteFailures;
console.log(`${passed} passed, ${failed} failed`);
process.exit(suiteFailures > 0 || failed > 0 ? 1 : 0);
