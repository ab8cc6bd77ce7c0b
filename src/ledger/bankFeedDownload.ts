// Downloading bank feeds through the account server's bank routes, and
// connecting, listing and disconnecting bank logins there.
import { getDatabase, newRowId, saveTogether, type Write } from '../db';
import { toIsoDate, today } from '../format';
import { errorText, invoke } from '../shell';
import {
  connectionWrites,
  feedLinesByAccount,
  type BankFeed,
  type BankFeedAccount,
  type FeedLine,
  type ServerBankAccount,
  type ServerConnection,
  type SyncAnswer,
} from './bankFeed';
import { isCalendarDate } from './validate';

// The back end's request forwarder, called directly: the online account's
// own wrapper of it lives in an area above the ledger.
function bankRequest<T>(method: 'GET' | 'POST' | 'DELETE', path: string, body: unknown = null): Promise<T> {
  return invoke<T>('server_request', { method, path, body });
}

export interface LinkAnswer {
  url: string;
  link_token: string;
}

export interface LinkStatus {
  status: string; // "connected", "exited", "expired", or still pending
  connections?: ServerConnection[];
}

export async function listBankConnections(ref: string): Promise<ServerConnection[]> {
  const answer = await bankRequest<{ connections?: ServerConnection[] }>('GET', `/api/bank/connections?company_ref=${encodeURIComponent(ref)}`);
  return answer?.connections ?? [];
}

export const startBankLink = (start: { days: number } | { reconnect_id: number }) => bankRequest<LinkAnswer>('POST', '/api/bank/link', start);

export const bankLinkStatus = (linkToken: string, ref: string) =>
  bankRequest<LinkStatus>('GET', `/api/bank/link/${encodeURIComponent(linkToken)}?company_ref=${encodeURIComponent(ref)}`);

export async function disconnectBank(connectionId: number): Promise<void> {
  await bankRequest<unknown>('DELETE', `/api/bank/connections/${connectionId}`);
}

// Keeps an account's newest bank balance: one of an earlier date is ignored,
// one of the same date replaces it.
export const RECORD_BANK_BALANCE_SQL = `INSERT INTO bank_balances (account_id, amount, as_of, source) VALUES ($1, $2, $3, $4)
     ON CONFLICT (account_id) DO UPDATE SET amount = excluded.amount, as_of = excluded.as_of, source = excluded.source
     WHERE excluded.as_of >= bank_balances.as_of`;

const MOST_CENTS = 9_007_199_254_740_991;

// A transaction the bank sent with an impossible day or amount means the
// download was misread: nothing of it is kept.
function checkTransaction(txn: { date: string; amount_cents: number }): void {
  if (!isCalendarDate(String(txn.date ?? ''))) throw new Error(`The bank sent a transaction with an impossible date (${txn.date}), so nothing was downloaded.`);
  if (!Number.isSafeInteger(txn.amount_cents) || Math.abs(txn.amount_cents) > MOST_CENTS)
    throw new Error('The bank sent a transaction with an amount that is too large, so nothing was downloaded.');
}

// Credit cards and loans are debts: the bank's positive balance is owed.
function bookBalance(account: ServerBankAccount): { amount: number; date: string } {
  const owed = account.type === 'credit' || account.type === 'loan';
  const at = account.balance_at ? new Date(account.balance_at) : null;
  const date = at && !Number.isNaN(at.getTime()) ? toIsoDate(at) : today();
  return { amount: owed ? -(account.balance_cents ?? 0) : (account.balance_cents ?? 0), date };
}

interface LineWrites {
  writes: Write[];
  // The index of each line's insert in `writes`, by books account.
  inserts: Map<number, number[]>;
}

// One import per books account, as a file import makes, so the Banking
// screen reads the download's lines like any others.
async function lineWrites(groups: Map<number, FeedLine[]>, fileName: string, offset: number): Promise<LineWrites> {
  const writes: Write[] = [];
  const inserts = new Map<number, number[]>();
  for (const [accountId, lines] of groups) {
    const [importId, ...lineIds] = await Promise.all([newRowId('bank_imports'), ...lines.map(() => newRowId('bank_lines'))]);
    writes.push({ sql: 'INSERT INTO bank_imports (id, account_id, file_name) VALUES ($1, $2, $3)', params: [importId, accountId, fileName] });
    const at: number[] = [];
    lines.forEach((line, i) => {
      at.push(offset + writes.length);
      writes.push({
        sql: `INSERT OR IGNORE INTO bank_lines (id, import_id, payee_hint, account_id, external_id, date, amount, description, memo, check_number)
              VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)`,
        params: [lineIds[i], importId, line.payeeHint, accountId, line.externalId, line.date, line.amount, line.description, line.memo ?? null, line.checkNumber],
      });
    });
    inserts.set(accountId, at);
    writes.push(
      { sql: 'UPDATE bank_imports SET line_count = (SELECT COUNT(*) FROM bank_lines WHERE import_id = $1) WHERE id = $1', params: [importId] },
      { sql: 'DELETE FROM bank_imports WHERE id = $1 AND line_count = 0', params: [importId] },
    );
  }
  return { writes, inserts };
}

// Changes and withdrawals the bank sent, for lines still waiting for review:
// a line already handled stays as the user left it.
function changeWrites(answer: SyncAnswer): Write[] {
  const modified = (answer.modified ?? [])
    .filter((txn) => !txn.pending)
    .map((txn) => ({
      sql: "UPDATE bank_lines SET date = $1, amount = $2, description = $3 WHERE external_id = $4 AND status = 'new'",
      params: [txn.date, txn.amount_cents, txn.description ?? '', `plaid:${txn.id}`],
    }));
  const removed = (answer.removed ?? []).map((id) => ({
    sql: "DELETE FROM bank_lines WHERE external_id = $1 AND status = 'new'",
    params: [`plaid:${id}`],
  }));
  return [...modified, ...removed];
}

function balanceWrites(answer: SyncAnswer, feedAccounts: readonly BankFeedAccount[]): Write[] {
  const linked = new Map(feedAccounts.filter((a) => a.account_id !== null).map((a) => [a.provider_account_id, a.account_id as number]));
  return (answer.accounts ?? [])
    .filter((account) => linked.has(account.id) && typeof account.balance_cents === 'number')
    .map((account) => {
      const balance = bookBalance(account);
      return { sql: RECORD_BANK_BALANCE_SQL, params: [linked.get(account.id) as number, balance.amount, balance.date, 'download'] };
    });
}

export interface FeedDownload {
  added: number;
  accounts: number;
}

// Downloads one bank login from this file's place in its stream. Everything
// the download brings (the refreshed bank accounts, the new lines, the
// bank's changes and withdrawals, the balances and the new place) is one
// write: a download that fails anywhere stores nothing and leaves the place
// where it was, so the next one brings the same lines again.
export async function syncBankFeed(connectionId: number, ref: string): Promise<FeedDownload> {
  const db = await getDatabase();
  const [feed] = await db.select<BankFeed>('SELECT connection_id, institution, cursor, last_synced_at FROM bank_feeds WHERE connection_id = $1', [
    connectionId,
  ]);
  if (!feed) throw new Error("That bank isn't set up in this company file.");
  const answer = await bankRequest<SyncAnswer>('POST', `/api/bank/connections/${connectionId}/sync`, { cursor: feed.cursor, company_ref: ref });
  const feedAccounts = await db.select<BankFeedAccount>(
    'SELECT provider_account_id, connection_id, account_id, name, mask, start_date FROM bank_feed_accounts WHERE connection_id = $1',
    [connectionId],
  );
  const groups = feedLinesByAccount(answer, feedAccounts);
  for (const lines of groups.values()) lines.forEach((line) => checkTransaction({ date: line.date, amount_cents: line.amount }));
  (answer.modified ?? []).filter((txn) => !txn.pending).forEach(checkTransaction);

  const head = connectionWrites({ id: connectionId, institution: feed.institution, accounts: answer.accounts ?? [] });
  const lines = await lineWrites(groups, `${feed.institution} download`, head.length);
  const results = await saveTogether([
    ...head,
    ...lines.writes,
    ...changeWrites(answer),
    ...balanceWrites(answer, feedAccounts),
    {
      sql: 'UPDATE bank_feeds SET cursor = $1, last_synced_at = $2 WHERE connection_id = $3',
      params: [answer.cursor ?? null, new Date().toISOString(), connectionId],
    },
  ]);
  let added = 0;
  let accounts = 0;
  for (const at of lines.inserts.values()) {
    const stored = at.reduce((sum, i) => sum + (results[i]?.rowsAffected ?? 0), 0);
    added += stored;
    if (stored > 0) accounts += 1;
  }
  return { added, accounts };
}

// What a run of the payment processor's download brought.
export interface ProcessorRun {
  added: number;
  handled: number;
  recorded: number;
  failure?: string | null;
}

// Downloads every login with a linked account, and the payment processor's
// activity when asked; one failure is told and the others go on.
export async function syncAllFeeds(
  feeds: readonly BankFeed[],
  feedAccounts: readonly BankFeedAccount[],
  withStripe: (() => Promise<ProcessorRun>) | null,
  ref: string,
): Promise<string> {
  const linked = new Set(feedAccounts.filter((a) => a.account_id !== null).map((a) => a.connection_id));
  let added = 0;
  let recorded = 0;
  const failures: string[] = [];
  for (const feed of feeds.filter((f) => linked.has(f.connection_id))) {
    try {
      added += (await syncBankFeed(feed.connection_id, ref)).added;
    } catch (e) {
      failures.push(`${feed.institution}: ${errorText(e)}`);
    }
  }
  if (withStripe) {
    try {
      const run = await withStripe();
      recorded = run.recorded;
      added += Math.max(0, run.added - run.handled);
      if (run.failure) failures.push(`Stripe: ${run.failure}`);
    } catch (e) {
      failures.push(`Stripe: ${errorText(e)}`);
    }
  }
  return syncMessage(added, recorded, failures);
}

export function syncMessage(added: number, recorded: number, failures: readonly string[]): string {
  const parts = [added === 0 ? 'No new transactions.' : `Downloaded ${added} new ${added === 1 ? 'transaction' : 'transactions'} to review.`];
  if (recorded > 0) parts.push(`Recorded ${recorded} from Stripe.`);
  return [...parts, ...failures].join(' ');
}
