// The Stripe clearing account's balance against the books, and the opening
// balance that closes a gap left by activity from before the connection.
import { loadSettings } from '../companyData';
import { loadBankChecks } from '../banking';
import { getDatabase } from '../db';
import { toIsoDate } from '../format';
import { openingBalanceEquityId, openingBalanceSplits, saveTransaction } from '../ledger';
import { onlinePayments } from './onlinePayments';

export interface StripeBalanceCheck {
  stripe: number;
  books: number;
  asOf: string;
  // Offered as the opening balance: Stripe − books, only while the account
  // has nothing in the books and no bank line from before the connection.
  start: number | null;
}

const connectionDate = (connectedAt: number) => toIsoDate(new Date(connectedAt * 1000));

export async function stripeBalanceCheck(connectedAt: number): Promise<StripeBalanceCheck | null> {
  const clearing = onlinePayments(await loadSettings()).account;
  if (clearing === null) return null;
  const check = (await loadBankChecks()).get(clearing);
  if (!check) return null;
  const difference = check.bank - check.books;
  const db = await getDatabase();
  const [earlier] = await db.select<{ n: number }>(
    `SELECT (SELECT COUNT(*) FROM splits WHERE account_id = $1)
          + (SELECT COUNT(*) FROM bank_lines WHERE account_id = $1 AND date < $2) AS n`,
    [clearing, connectionDate(connectedAt)],
  );
  const start = difference !== 0 && (earlier?.n ?? 0) === 0 ? difference : null;
  return { stripe: check.bank, books: check.books, asOf: check.asOf, start };
}

// A journal entry on the connection date: the clearing account against
// Opening Balance Equity. Nothing for 0.
export async function recordStripeOpeningBalance(amount: number, connectedAt: number): Promise<void> {
  if (amount === 0) return;
  const clearing = onlinePayments(await loadSettings()).account;
  if (clearing === null) return;
  const equityId = await openingBalanceEquityId();
  await saveTransaction({
    kind: 'journal',
    date: connectionDate(connectedAt),
    memo: 'Opening balance: Stripe',
    splits: openingBalanceSplits('asset', clearing, equityId, amount),
  });
}
