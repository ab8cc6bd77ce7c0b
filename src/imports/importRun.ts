// One import run that either happens whole or leaves the books as they were.
//
// An importer adds what its transactions need first (accounts, payees, roles
// on existing payees, tax rates, tracking options, projects), because the
// transactions name their ids; then it saves every transaction of the run in
// one `replace_transactions`. That last call is atomic on its own, but the
// rows added before it are not part of it. `runImport` keeps a list of writes
// that take those rows back and, when anything in the run fails, runs that
// list as one `saveTogether`, so "Nothing was changed" stays true.
//
// Use:
//   const result = await runImport(async (run) => {
//     run.add('payees', id, { sql: 'INSERT INTO payees …', params: [...] });
//     run.change(giveRoleWrite, takeRoleBackWrite);
//     await run.flush();                       // the adds, as one batch
//     await replaceTransactions(deletes, creates);
//     return counts;
//   });
//   // settings that mark the step done are saved here, after success.
// A failure comes out as an `ImportFailed` whose message is the sentence to
// show ("Nothing was changed: " and the reason).
import { saveTogether, type Write } from '../db';
import { errorText } from '../shell';

// The tables whose rows an import may add before its transactions, each with
// the column a row is deleted by. Only these names ever reach the SQL text.
const UNDO_KEYS = {
  accounts: 'id',
  payees: 'id',
  employees: 'payee_id',
  pay_items: 'id',
  tax_rates: 'id',
  tracking_categories: 'id',
  tracking_options: 'id',
  projects: 'id',
  products: 'id',
} as const;

export type ImportedTable = keyof typeof UNDO_KEYS;

export const NOTHING_CHANGED = 'Nothing was changed: ';

export class ImportFailed extends Error {
  // False only when the run failed and taking its additions back failed too.
  readonly nothingChanged: boolean;

  constructor(message: string, nothingChanged: boolean) {
    super(message);
    this.name = 'ImportFailed';
    this.nothingChanged = nothingChanged;
  }
}

// What an import adds is written with save_together, which hands back
// SQLite's own text when a row is refused. The user gets a sentence instead,
// naming what clashed and what to do.
const UNIQUE_CLASHES: Readonly<Record<string, string>> = {
  payees: 'A name in the file is already taken by a payee in your books; rename one of them and choose the file again.',
  accounts: "An account the file adds has the name or number of one already in your chart; rename or renumber it there and choose the file again.",
  tax_rates: 'A tax rate the file adds has the name of one you already have; rename that rate in Sales tax and choose the file again.',
  products: 'A product the file adds has the name of one you already have; rename one of them and choose the file again.',
};

export function plainImportFailure(text: string): string {
  const unique = /UNIQUE constraint failed: (\w+)\./.exec(text);
  if (unique) {
    return UNIQUE_CLASHES[unique[1]] ?? 'Something the file adds has the name of something already in your books; rename one of them and choose the file again.';
  }
  if (/FOREIGN KEY constraint failed/i.test(text)) return 'Something the file names was removed from your books meanwhile; close this, open it again, and choose the file again.';
  if (/constraint failed/i.test(text)) return "Something in the file doesn't fit your books; check the file against the preview and choose it again.";
  return text;
}

export function deleteAddedRow(table: ImportedTable, id: number): Write {
  return { sql: `DELETE FROM ${table} WHERE ${UNDO_KEYS[table]} = $1`, params: [id] };
}

export class ImportRun {
  private queued: { write: Write; putBack: Write }[] = [];
  private saved: Write[] = [];

  // A row this run inserts; it is saved with the next flush and deleted
  // again when the run fails later.
  add(table: ImportedTable, id: number, write: Write): void {
    this.queued.push({ write, putBack: deleteAddedRow(table, id) });
  }

  // A change to a row that was there before (a role given to an existing
  // payee, a blank field filled), with the write that puts it back.
  change(write: Write, putBack: Write): void {
    this.queued.push({ write, putBack });
  }

  get pending(): number {
    return this.queued.length;
  }

  // Saves everything queued so far as one batch: all of it or none. Only
  // what was saved is taken back on a failure.
  async flush(): Promise<void> {
    if (this.queued.length === 0) return;
    const batch = this.queued;
    this.queued = [];
    await saveTogether(batch.map((q) => q.write));
    for (const q of batch) this.saved.push(q.putBack);
  }

  // The writes that take back what was saved, newest first, so a project is
  // deleted before the customer it belongs to.
  undoWrites(): Write[] {
    return [...this.saved].reverse();
  }
}

// Runs one import. On a failure anywhere in `work` the rows it flushed are
// taken back in one batch, and the failure is thrown again as the sentence
// the dialog shows.
export async function runImport<T>(work: (run: ImportRun) => Promise<T>): Promise<T> {
  const run = new ImportRun();
  try {
    return await work(run);
  } catch (failure) {
    const reason = plainImportFailure(errorText(failure));
    try {
      await saveTogether(run.undoWrites());
    } catch (undoFailure) {
      throw new ImportFailed(
        `${reason} Some accounts or names this import added couldn't be removed again (${plainImportFailure(errorText(undoFailure))}); check them before importing again.`,
        false,
      );
    }
    throw new ImportFailed(NOTHING_CHANGED + reason, true);
  }
}
