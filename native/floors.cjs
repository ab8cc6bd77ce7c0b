// The back end's floors. A file of native/src includes headers of its own
// module, of the modules on the floors below its own, and of the modules
// listed before its module on its own floor; so the module folders' includes
// never close a circle. `npm run check:floors` (scripts/check-floors.mjs, run
// by `make test`) fails on any include that breaks this, naming both files.
//
//   5  top      app/: the one place that knows every module: the command
//               table, the dispatcher, start-up (setup) and run; main.cpp
//               includes only app/run.hpp
//   4  domain   one module per area of the books and the program, lowest
//               first (each includes only those before it)
//   3  state    app_state/: the running program's state (AppState, the small
//               state types it holds, the window's services) and the
//               command types every module's handlers are written against
//   2  storage  db, platform and the other modules that know nothing of the
//      and      running program: the database layer, the system's services,
//      system   the file encryption, the spreadsheet readers, the schema
//   1  ground   lib/: results, texts, arguments, records, files and file
//               names, amounts, JSON helpers, configuration, guards, the task
//               runtime
//
// Where a new file goes: into the lowest module whose code it needs. A module
// that needs something of a module above it takes it as an argument or a
// hook the higher one fills in (as company's open takes the shared-company
// steps of sync_client), or the shared piece moves down.
//
// Tests (*_test.cpp), fuzz targets (*_fuzz.cpp) and native/src/testing/ may
// include across floors; they are not checked.
module.exports = {
  floors: [
    // precompiled/ holds only the outside libraries' heavy headers.
    { name: 'ground', modules: ['lib', 'precompiled'] },
    {
      name: 'storage and system',
      modules: ['db', 'platform', 'ml_kem', 'file_vfs', 'cipher', 'spreadsheet', 'schema'],
    },
    { name: 'state', modules: ['app_state'] },
    {
      name: 'domain',
      modules: [
        'you',
        'picked',
        'inuse',
        'account',
        'keys',
        'sync',
        'writes',
        'report_sums',
        'company',
        'secure',
        'attachments',
        'stock',
        'ledger',
        'inventory',
        'bank_lines',
        'budgets',
        'purchase_orders',
        'books_check',
        'ocr',
        'mail',
        'sync_apply',
        'sync_client',
        'sign_in',
        'shell',
        'updates',
      ],
    },
    { name: 'top', modules: ['app'] },
  ],
  // The files directly in native/src (main.cpp): above every floor.
  program: '(main.cpp)',
  // Includes that break the rules today, as { from, to, why }: module `from`
  // may include module `to`. The check fails once one no longer exists, so
  // this list only shrinks.
  tolerated: [],
  // Files that are not checked, as patterns of their path below native/src.
  exempt: ['_test\\.cpp$', '_fuzz\\.cpp$', '^testing/'],
};
