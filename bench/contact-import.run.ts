// Figures for importing a list of 20,000 contacts into a company of 100,000
// transactions served by `wendrosil --serve`: reading the file, matching it
// with the payees, and writing it as the Customers page's import does (one
// save), beside a bare save_together of the same 20,000 rows. Then the same
// list again (every contact already there: 20,000 fills) beside a bare
// save_together of the same updates. Figures only.
//   npx vitest run --config bench/vitest.config.ts bench/contact-import.run.ts
import { test } from 'vitest';
import { readCsv } from '../src/banking';
import { contactResultText, matchContacts, parseContactList } from '../src/imports/contactList';
import { CONTACT_FIELDS, importContacts, loadPayeeDetails } from '../src/ledger';
import { startApp } from '../tests/e2e/harness';
import { pointPageAt } from '../tests/e2e/page';
import { caller, series } from './timing';

const CONTACTS = 20_000;
const TRANSACTIONS = 100_000;

function contactsCsv(prefix: string): string {
  const lines = ['Customer,Email,Phone,Bill Address,Terms'];
  for (let i = 0; i < CONTACTS; i++) {
    lines.push(`"${prefix} ${i}, Inc.",c${i}@example.test,555-${String(i).padStart(4, '0')},"${i} Main St Springfield, IL 62704",Net 30`);
  }
  return lines.join('\n');
}

async function clock<T>(label: string, run: () => Promise<T> | T): Promise<T> {
  const start = performance.now();
  const answer = await run();
  console.log(`${label.padEnd(52)} ${(performance.now() - start).toFixed(1).padStart(9)} ms`);
  return answer;
}

test('importing 20,000 contacts into a company of 100,000 transactions', async () => {
  const app = await startApp();
  try {
    const call = caller(app);
    const base = (await call('new_row_id', { table: 'transactions', count: TRANSACTIONS })) as number;
    const db = ((await call('current_company')) as { url: string }).url;
    const pick = async (where: string) =>
      ((await call('plugin:sql|select', { db, query: `SELECT id FROM accounts WHERE ${where} ORDER BY id LIMIT 1`, values: [] })) as { id: number }[])[0].id;
    const [sales, bank] = [await pick("type = 'income'"), await pick("type = 'asset'")];
    await call('save_together', {
      writes: [
        { sql: `INSERT INTO transactions (id, date, kind) ${series(TRANSACTIONS)} SELECT ${base} + i, date('2021-01-01', '+' || (i % 1500) || ' days'), 'journal' FROM n` },
      ],
    });
    await call('save_together', {
      writes: [
        { sql: `INSERT INTO splits (transaction_id, account_id, amount) ${series(TRANSACTIONS * 2)}
                SELECT ${base} + i / 2, CASE i % 2 WHEN 0 THEN ${bank} ELSE ${sales} END, CASE i % 2 WHEN 0 THEN 1000 ELSE -1000 END FROM n` },
      ],
    });
    console.log(`\n${TRANSACTIONS} transactions; ${CONTACTS} contacts per list; one run each:`);
    pointPageAt(app);

    const text = contactsCsv('Customer');
    const parsed = await clock('read the file (CSV reader and contact parser)', () => parseContactList(readCsv(text), 'customer'));
    const payees = await clock('load the payees', () => loadPayeeDetails());
    const plan = await clock('match with the payees', () => matchContacts(parsed.contacts, payees));
    const result = await clock('import: 20,000 new payees in one save', () =>
      importContacts('customer', plan.map((entry) => ({ contact: entry.contact, targetId: entry.targetId, overwrite: false }))),
    );
    console.log(`  ${contactResultText('customer', result.added, result.updated)}`);

    // The same rows written bare: one INSERT per contact with the same
    // columns, in one save_together, without reading, matching or ids.
    const bareBase = (await call('new_row_id', { table: 'payees', count: CONTACTS })) as number;
    const columns = CONTACT_FIELDS.map((f) => f.column);
    const bareInserts = parsed.contacts.map((c, i) => ({
      sql: `INSERT INTO payees (id, name, is_customer, ${columns.join(', ')}) VALUES ($1, $2, 1, ${columns.map((_, n) => `$${n + 3}`).join(', ')})`,
      params: [bareBase + i, `Bare ${c.name}`, ...CONTACT_FIELDS.map((f) => (c[f.field] === '' ? null : (c[f.field] ?? null)))],
    }));
    await clock('bare save_together of the same 20,000 inserts', () => call('save_together', { writes: bareInserts }));

    const inBooks = await clock('the same list again: load 40,000 payees', () => loadPayeeDetails());
    const again = await clock('match (20,000 already there)', () => matchContacts(parsed.contacts, inBooks));
    const second = await clock('import again: 20,000 fills in one save', () =>
      importContacts('customer', again.map((entry) => ({ contact: entry.contact, targetId: entry.targetId, overwrite: false }))),
    );
    console.log(`  ${contactResultText('customer', second.added, second.updated)}`);
    const bareUpdates = parsed.contacts.map((c, i) => ({
      sql: `UPDATE payees SET is_customer = 1, ${columns.map((col, n) => `${col} = COALESCE(NULLIF(${col}, ''), $${n + 2})`).join(', ')} WHERE id = $1`,
      params: [bareBase + i, ...CONTACT_FIELDS.map((f) => (c[f.field] === '' ? null : (c[f.field] ?? null)))],
    }));
    await clock('bare save_together of 20,000 updates', () => call('save_together', { writes: bareUpdates }));
  } finally {
    await app.stop();
  }
}, 3_600_000);
