// The back end's floors check (`npm run check:floors`): reads every production
// file of native/src, takes each `#include "module/file"` of another module
// folder as an edge between the two modules, and holds the edges to the rules
// of native/floors.cjs. It fails on
//   - an include of a module on a higher floor, or listed after its own module
//     on the same floor;
//   - an include circle between module folders;
//   - a module folder that no floor lists (a new module is given its place);
//   - production code that includes test code (native/src/testing/);
//   - a tolerated knot that no longer exists (the list only shrinks).
// Each failure names both files of every include it is about.
//
//   node scripts/check-floors.mjs [--src native/src] [--rules native/floors.cjs]
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = resolve(fileURLToPath(import.meta.url), '../..');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && process.argv[at + 1] ? resolve(process.argv[at + 1]) : join(REPO, fallback);
}

const SRC = option('--src', 'native/src');
const RULES = option('--rules', 'native/floors.cjs');
const rules = createRequire(import.meta.url)(RULES);
const exempt = rules.exempt.map((pattern) => new RegExp(pattern));

// Every .cpp and .hpp below `folder`, as paths relative to SRC.
function sourceFiles(folder) {
  const found = [];
  for (const name of readdirSync(folder).sort()) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) found.push(...sourceFiles(path));
    else if (/\.(cpp|hpp|h)$/.test(name)) found.push(relative(SRC, path));
  }
  return found;
}

const moduleOf = (file) => (file.includes('/') ? file.split('/')[0] : rules.program);

// Where each module stands: its floor's number and its place on that floor.
const place = new Map();
rules.floors.forEach((floor, level) =>
  floor.modules.forEach((module, order) => place.set(module, { level, order, floor: floor.name })),
);
place.set(rules.program, { level: rules.floors.length, order: 0, floor: 'the program' });

const folders = readdirSync(SRC).filter((name) => statSync(join(SRC, name)).isDirectory());
const problems = [];
for (const folder of folders)
  if (!place.has(folder) && !exempt.some((pattern) => pattern.test(`${folder}/`)))
    problems.push(`native/src/${folder}/ is on no floor: add it to the floor it belongs to in native/floors.cjs.`);

// edges: "from -> to" => [[file, included]]
const edges = new Map();
for (const file of sourceFiles(SRC)) {
  if (exempt.some((pattern) => pattern.test(file))) continue;
  const from = moduleOf(file);
  for (const [, included] of readFileSync(join(SRC, file), 'utf8').matchAll(/^\s*#\s*include\s+"([^"]+)"/gm)) {
    const to = included.split('/')[0];
    if (!included.includes('/') || to === from || !folders.includes(to)) continue;
    const key = `${from} -> ${to}`;
    if (!edges.has(key)) edges.set(key, []);
    edges.get(key).push([file, included]);
  }
}

const tolerated = new Set(rules.tolerated.map((knot) => `${knot.from} -> ${knot.to}`));
const listing = (pairs) => pairs.map(([file, included]) => `    native/src/${file} includes "${included}"`).join('\n');

for (const [key, pairs] of edges) {
  if (tolerated.has(key)) continue;
  const [from, to] = key.split(' -> ');
  const a = place.get(from);
  const b = place.get(to);
  if (a && !b && exempt.some((pattern) => pattern.test(`${to}/`)))
    problems.push(`${from} includes the test code of ${to}/, which only tests may include:\n${listing(pairs)}`);
  if (!a || !b) continue;  // a module on no floor is reported above
  if (b.level > a.level)
    problems.push(`${from} (${a.floor}) includes ${to}, on the higher floor ${b.floor}:\n${listing(pairs)}`);
  else if (b.level === a.level && b.order > a.order)
    problems.push(
      `${from} includes ${to}, listed after it on the ${a.floor} floor (list ${to} before ${from} in ` +
        `native/floors.cjs if that closes no circle, or move the piece down):\n${listing(pairs)}`,
    );
}

// Circles between module folders, among the edges not tolerated: Tarjan's
// strongly connected components, each reported with the edges inside it.
const next = new Map();
for (const key of edges.keys()) {
  if (tolerated.has(key)) continue;
  const [from, to] = key.split(' -> ');
  if (!next.has(from)) next.set(from, []);
  next.get(from).push(to);
}
const index = new Map();
const low = new Map();
const stack = [];
const onStack = new Set();
let counter = 0;
function connect(module) {
  index.set(module, counter);
  low.set(module, counter++);
  stack.push(module);
  onStack.add(module);
  for (const to of next.get(module) ?? []) {
    if (!index.has(to)) {
      connect(to);
      low.set(module, Math.min(low.get(module), low.get(to)));
    } else if (onStack.has(to)) low.set(module, Math.min(low.get(module), index.get(to)));
  }
  if (low.get(module) !== index.get(module)) return;
  const circle = [];
  let member;
  do {
    member = stack.pop();
    onStack.delete(member);
    circle.push(member);
  } while (member !== module);
  if (circle.length < 2) return;
  const inside = [...edges].filter(([key]) => {
    const [from, to] = key.split(' -> ');
    return !tolerated.has(key) && circle.includes(from) && circle.includes(to);
  });
  problems.push(
    `Include circle between the modules ${circle.sort().join(', ')}:\n` +
      inside.map(([key, pairs]) => `  ${key}\n${listing(pairs)}`).join('\n'),
  );
}
for (const module of [...next.keys()].sort()) if (!index.has(module)) connect(module);

for (const knot of rules.tolerated)
  if (!edges.has(`${knot.from} -> ${knot.to}`))
    problems.push(
      `The tolerated knot ${knot.from} -> ${knot.to} no longer exists: remove it from native/floors.cjs.`,
    );

if (problems.length > 0) {
  console.error(problems.join('\n'));
  console.error(`\n${problems.length} floor rule${problems.length === 1 ? '' : 's'} broken (see native/floors.cjs).`);
  process.exit(1);
}
console.log(`Floors kept: ${edges.size} module includes, no circle, ${rules.tolerated.length} tolerated knots.`);
