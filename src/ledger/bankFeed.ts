// Bank feeds: which of the account server's bank accounts download into
// which account of the books, from which day, and this file's place in each
// bank login's stream of transactions. The logins themselves (bank_feeds)
// stay on this computer; the feed accounts are shared with the company.
import { getDatabase, saveTogether, type Write } from '../db';
import { addDays, daysBetween } from '../format';
import { errorText } from '../shell';

export interface BankFeed {
  connection_id: number;
  institution: string;
  cursor: string | null;
  last_synced_at: string | null;
}

export interface BankFeedAccount {
  provider_account_id: string;
  connection_id: number;
  account_id: number | null;
  name: string;
  mask: string | null;
  start_date: string | null;
}

// The server's records, as it sends them.
export interface ServerBankAccount {
  id: string;
  name: string;
  mask: string | null;
  type: string | null;
  balance_cents: number | null;
  balance_at: string | null;
}

export interface ServerConnection {
  id: number;
  institution: string;
  needs_reconnect: boolean;
  last_synced_at: string | null;
  accounts: ServerBankAccount[];
}

export interface ServerTransaction {
  id: string;
  account_id: string;
  date: string;
  amount_cents: number;
  description: string;
  account_owner: string | null;
  merchant: string | null;
  check_number: string | null;
  pending: boolean;
}

export interface SyncAnswer {
  accounts: ServerBankAccount[];
  added: ServerTransaction[];
  modified: ServerTransaction[];
  removed: string[];
  cursor: string | null;
}

// One downloaded transaction as a bank line waiting for review.
export interface FeedLine {
  date: string;
  amount: number;
  description: string;
  memo?: string;
  payeeHint: string | null;
  checkNumber: string | null;
  externalId: string;
}

const MERCHANT_MARKER = '; Merchant name: ';

// Banks put the merchant after a marker at the end of their own text; the
// merchant reads better first ("Acme Card · ACH PAYMENT").
export function merchantFirst(description: string): string {
  const at = description.indexOf(MERCHANT_MARKER);
  if (at < 0) return description;
  const bankText = description.slice(0, at).trim();
  const merchant = description.slice(at + MERCHANT_MARKER.length).trim();
  if (merchant === '') return bankText === '' ? description : bankText;
  if (bankText === '' || merchant.toLowerCase() === bankText.toLowerCase()) return merchant;
  return `${merchant} · ${bankText}`;
}

// The download's new lines grouped by the books account they go to, in
// download order. Pending transactions come again with a new id once they
// post; lines before an account's start date came from files already.
export function feedLinesByAccount(answer: Pick<SyncAnswer, 'added'>, feedAccounts: readonly BankFeedAccount[]): Map<number, FeedLine[]> {
  const byProvider = new Map(feedAccounts.map((account) => [account.provider_account_id, account]));
  const lines = new Map<number, FeedLine[]>();
  for (const txn of answer.added) {
    const feedAccount = byProvider.get(txn.account_id);
    if (!feedAccount || feedAccount.account_id === null || txn.pending) continue;
    if (feedAccount.start_date && txn.date < feedAccount.start_date) continue;
    const owner = (txn.account_owner ?? '').trim();
    const line: FeedLine = {
      date: txn.date,
      amount: txn.amount_cents,
      description: merchantFirst(txn.description ?? ''),
      ...(owner === '' ? {} : { memo: owner }),
      payeeHint: txn.merchant ?? null,
      checkNumber: txn.check_number ?? null,
      externalId: `plaid:${txn.id}`,
    };
    const group = lines.get(feedAccount.account_id) ?? [];
    group.push(line);
    lines.set(feedAccount.account_id, group);
  }
  return lines;
}

// The first day a newly linked account downloads: a week before its last
// file line (the duplicate pairing merges the overlap), never before the
// account was opened or the books began.
export function feedStartDate(lastFileLineDate: string | null, openedOn: string | null, booksStart: string | null): string | null {
  const floor = openedOn || booksStart || null;
  if (!lastFileLineDate) return floor;
  const weekBefore = addDays(lastFileLineDate, -7);
  return floor && floor > weekBefore ? floor : weekBefore;
}

const FEWEST_LINK_DAYS = 90;
const MOST_LINK_DAYS = 730;

// How many days of history to ask the bank for when connecting: back to the
// earliest of the books' start and the bank and card accounts' opening days.
export function linkDays(booksStart: string | null, openedDates: readonly (string | null)[], todayDate: string): number {
  const dates = [booksStart, ...openedDates].filter((date): date is string => !!date).sort();
  if (dates.length === 0) return FEWEST_LINK_DAYS;
  const days = daysBetween(dates[0], todayDate) + 1;
  return Math.min(MOST_LINK_DAYS, Math.max(FEWEST_LINK_DAYS, days));
}

const pad2 = (n: number) => String(n).padStart(2, '0');

function localTime(date: Date): string {
  const hours = date.getHours();
  return `${hours % 12 === 0 ? 12 : hours % 12}:${pad2(date.getMinutes())} ${hours < 12 ? 'AM' : 'PM'}`;
}

// "never", "today {time}" on today's UTC date, else "{MM/DD/YYYY} {time}"
// with the UTC date and the local time.
export function syncedWhen(iso: string | null, now: Date = new Date()): string {
  if (!iso) return 'never';
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return 'never';
  const utcDate = at.toISOString().slice(0, 10);
  if (utcDate === now.toISOString().slice(0, 10)) return `today ${localTime(at)}`;
  const [year, month, day] = utcDate.split('-');
  return `${month}/${day}/${year} ${localTime(at)}`;
}

export const STALE_AFTER_MS = 21_600_000;

export function isStale(feed: Pick<BankFeed, 'last_synced_at'>, now: number = Date.now()): boolean {
  if (!feed.last_synced_at) return true;
  const at = Date.parse(feed.last_synced_at);
  return Number.isNaN(at) || now - at > STALE_AFTER_MS;
}

export interface BankFeeds {
  feeds: BankFeed[];
  feedAccounts: BankFeedAccount[];
}

export async function loadBankFeeds(): Promise<BankFeeds> {
  const db = await getDatabase();
  const [feeds, feedAccounts] = await Promise.all([
    db.select<BankFeed>('SELECT connection_id, institution, cursor, last_synced_at FROM bank_feeds ORDER BY institution COLLATE NOCASE'),
    db.select<BankFeedAccount>(
      'SELECT provider_account_id, connection_id, account_id, name, mask, start_date FROM bank_feed_accounts ORDER BY name COLLATE NOCASE',
    ),
  ]);
  return { feeds, feedAccounts };
}

// The writes that keep a login and its bank accounts: names and masks
// refreshed, new bank accounts added without an account in the books.
export function connectionWrites(connection: Pick<ServerConnection, 'id' | 'institution' | 'accounts'>): Write[] {
  return [
    {
      sql: 'INSERT INTO bank_feeds (connection_id, institution) VALUES ($1, $2) ON CONFLICT (connection_id) DO UPDATE SET institution = excluded.institution',
      params: [connection.id, connection.institution],
    },
    ...connection.accounts.map((account) => ({
      sql: `INSERT INTO bank_feed_accounts (provider_account_id, connection_id, name, mask) VALUES ($1, $2, $3, $4)
            ON CONFLICT (provider_account_id) DO UPDATE SET name = excluded.name, mask = excluded.mask`,
      params: [account.id, connection.id, account.name, account.mask ?? null],
    })),
  ];
}

export async function saveBankFeedConnection(connection: Pick<ServerConnection, 'id' | 'institution' | 'accounts'>): Promise<void> {
  await saveTogether(connectionWrites(connection));
}

const MASK_OF = '(SELECT mask FROM bank_feed_accounts WHERE provider_account_id = $2)';

// Points a bank account at an account of the books (or at none) from a day
// (or from the beginning). A change reads the login's lines again from the
// start; lines already here are skipped by their identity.
export async function linkFeedAccount(providerAccountId: string, accountId: number | null, startDate: string | null): Promise<void> {
  const db = await getDatabase();
  const [row] = await db.select<Pick<BankFeedAccount, 'account_id' | 'start_date'>>(
    'SELECT account_id, start_date FROM bank_feed_accounts WHERE provider_account_id = $1',
    [providerAccountId],
  );
  const writes: Write[] = [];
  if (row && (row.account_id !== accountId || (row.start_date ?? null) !== startDate)) {
    writes.push(
      { sql: 'UPDATE bank_feed_accounts SET account_id = $1, start_date = $2 WHERE provider_account_id = $3', params: [accountId, startDate, providerAccountId] },
      {
        sql: 'UPDATE bank_feeds SET cursor = NULL WHERE connection_id = (SELECT connection_id FROM bank_feed_accounts WHERE provider_account_id = $1)',
        params: [providerAccountId],
      },
    );
  }
  if (accountId !== null) {
    writes.push({
      sql: `UPDATE accounts SET account_last4 = ${MASK_OF} WHERE id = $1 AND COALESCE(account_last4, '') = '' AND COALESCE(${MASK_OF}, '') <> ''`,
      params: [accountId, providerAccountId],
    });
  }
  try {
    await saveTogether(writes);
  } catch (e) {
    if (errorText(e).includes('UNIQUE')) throw new Error('Another bank account already downloads into that account.');
    throw e;
  }
}

export async function resetFeedCursor(connectionId: number): Promise<void> {
  await saveTogether([{ sql: 'UPDATE bank_feeds SET cursor = NULL WHERE connection_id = $1', params: [connectionId] }]);
}

// The login and its bank accounts go together: the feed accounts no longer
// cascade from the login (they are shared, the login is not), so they are
// deleted in the same write.
export async function removeBankFeed(connectionId: number): Promise<void> {
  await saveTogether([
    { sql: 'DELETE FROM bank_feed_accounts WHERE connection_id = $1', params: [connectionId] },
    { sql: 'DELETE FROM bank_feeds WHERE connection_id = $1', params: [connectionId] },
  ]);
}
