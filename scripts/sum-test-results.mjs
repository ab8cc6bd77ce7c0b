// Sums the suites' results into the closing line "N passed, N failed".
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { join, relative } from 'node:path';

const [dir, failedSuites] = process.argv.slice(2);
let passed = 0;
let failed = 0;

// Every ctest run ends with its summary line. A run of the native tests counts
// ctest's tests, which are whole GoogleTest suites (native/cmake/test_suites.cmake):
// its tests are counted one by one from the suites' JSON reports, kept in
// gtest-<name of the run>/ beside it.
for (const name of readdirSync(dir).filter((file) => /^ctest.*\.txt$/.test(file))) {
  const ctest = readFileSync(join(dir, name), 'utf8');
  const reports = join(dir, `gtest-${name.replace(/\.txt$/, '')}`);
  if (existsSync(reports)) {
    const counts = countSuites(ctest, reports);
    passed += counts.passed;
    failed += counts.failed;
    continue;
  }
  const summary = /(\d+)% tests passed, (\d+) tests failed out of (\d+)/.exec(ctest);
  if (summary) {
    failed += Number(summary[2]);
    passed += Number(summary[3]) - Number(summary[2]);
  }
}

// The tests of every suite's report; a suite that ctest saw fail but whose
// report shows no failed test (it crashed, timed out, or a sanitizer stopped it
// at exit) counts as one failure more.
function countSuites(ctest, reports) {
  const counts = { passed: 0, failed: 0 };
  const failedInReport = new Map();
  for (const file of readdirSync(reports).filter((entry) => entry.endsWith('.json'))) {
    const report = JSON.parse(readFileSync(join(reports, file), 'utf8'));
    counts.passed += report.tests - report.failures - (report.disabled ?? 0);
    counts.failed += report.failures;
    failedInReport.set(file.replace(/\.json$/, ''), report.failures);
  }
  const failedList = ctest.split('The following tests FAILED:')[1] ?? '';
  for (const match of failedList.matchAll(/^\s*\d+ - (\S+) \(/gm)) {
    const report = match[1].replaceAll('/', '_');
    if (!failedInReport.get(report)) counts.failed += 1;
  }
  return counts;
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
  printFailedVitestTests(report);
}

// Names each failed test of a vitest report, with the first line of its
// failure, so a run's last lines say what to look at.
function printFailedVitestTests(report) {
  for (const file of report.testResults ?? []) {
    const where = relative(process.cwd(), file.name ?? '');
    for (const test of file.assertionResults ?? []) {
      if (test.status !== 'failed') continue;
      const firstLine = String(test.failureMessages?.[0] ?? '').split('\n')[0];
      console.log(`failed: ${where} > ${test.fullName}: ${firstLine}`);
    }
    if (file.status === 'failed' && !(file.assertionResults ?? []).some((test) => test.status === 'failed'))
      console.log(`failed: ${where}: ${String(file.message ?? '').split('\n')[0]}`);
  }
}

// A suite that failed without reporting a failed test (a crash, a build error)
// still counts as a failure.
const suiteFailures = Number(failedSuites);
if (suiteFailures > 0 && failed === 0) failed = suiteFailures;
console.log(`${passed} passed, ${failed} failed`);
process.exit(suiteFailures > 0 || failed > 0 ? 1 : 0);
