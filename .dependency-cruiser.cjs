// The front end's layers. Imports point down this list, never up, and never
// close a circle; `npm run check:layers` fails on any import that breaks it.
//
//   6  app        src/app/ (boot, gates, frame, navigation, the page registry:
//                 the one place that imports every area's pages), src/main.tsx
//   5  areas      one folder per screen or data area (accounts, banking, sales,
//                 ...); one area uses another only through its index.ts, and
//                 the areas' imports of each other form no circle
//   4  widgets    src/ui/, src/output/
//   3  domain     src/ledger/, src/secure/
//   2  company    src/companyData/: the company record, settings, preferences,
//      data       the read-only state, what is kept on this computer
//   1  ground     src/format/, src/shell/ (the only code that knows how the page
//                 reaches the back end), src/db/
//
// Where a new file goes: the lowest layer whose code it needs. When two areas
// need each other, move the shared piece down a layer (or into a lower area),
// or let the higher one pass a callback. Tests and test fixtures may import
// across layers; they are not cruised.

const GROUND = ['format', 'shell', 'db'];
const COMPANY_DATA = [...GROUND, 'companyData'];
const DOMAIN = [...COMPANY_DATA, 'ledger', 'secure'];
const WIDGETS = [...DOMAIN, 'ui', 'output'];
const NOT_AREAS = [...WIDGETS, 'app', 'testing'];

const folders = (names) => `^src/(?:${names.join('|')})/`;
// Any file of src/ outside the given folders (main.tsx included).
const outside = (names) => `^src/(?!(?:${names.join('|')})/)`;
const AREA = `^src/(?!(?:${NOT_AREAS.join('|')})/)[^/]+/`;
// The same, for folders (the folder-level rules see folder names without a
// trailing slash): an area's folder and the folders inside it.
const AREA_FOLDER = `^src/(?!(?:${NOT_AREAS.join('|')})(?:/|$))([^/]+)`;

// The files of `layer` import only from the folders in `allowed`.
const onlyBelow = (name, layer, allowed) => ({
  name,
  comment: 'A layer imports only from itself and the layers below it.',
  severity: 'error',
  from: { path: folders(layer) },
  to: { path: outside(allowed), pathNot: '^node_modules/' },
});

module.exports = {
  forbidden: [
    {
      name: 'no-circular',
      comment: 'No import circle among the front end files.',
      severity: 'error',
      from: { path: '^src/' },
      to: { circular: true },
    },
    {
      name: 'no-area-circular',
      comment: "The areas' imports of each other form no circle.",
      severity: 'error',
      scope: 'folder',
      from: { path: AREA_FOLDER },
      // Flags each step out of an area that lies on a circle; a circle within
      // one area's own folders is that area's business.
      to: { circular: true, pathNot: '^src/$1(/|$)' },
    },
    onlyBelow('ground-imports-ground', GROUND, GROUND),
    onlyBelow('company-data-imports-below', ['companyData'], COMPANY_DATA),
    onlyBelow('domain-imports-below', ['ledger', 'secure'], DOMAIN),
    onlyBelow('widgets-import-below', ['ui', 'output'], WIDGETS),
    {
      name: 'areas-never-import-the-app',
      comment: 'An area registers nothing by importing the app; the app imports the areas.',
      severity: 'error',
      from: { path: AREA },
      to: { path: ['^src/app/', '^src/main\\.tsx$'] },
    },
    {
      name: 'area-through-its-index',
      comment: "An area uses another area only through that area's index.ts.",
      severity: 'error',
      from: { path: '^src/([^/]+)/' },
      to: { path: AREA, pathNot: ['^src/$1/', '^src/[^/]+/index\\.tsx?$'] },
    },
    {
      name: 'nothing-imports-main',
      comment: 'main.tsx starts the page; nothing imports it.',
      severity: 'error',
      from: {},
      to: { path: '^src/main\\.tsx$' },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: ['\\.test\\.tsx?$', '^src/testing/'] },
    // Type-only imports count: they tie files together as much as any other.
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { exportsFields: ['exports'], conditionNames: ['import', 'require', 'node', 'default', 'types'] },
  },
};
