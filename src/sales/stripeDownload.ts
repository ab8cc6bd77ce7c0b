// The online payments download: the payment service's activity becomes bank
// lines of the clearing account, and the payments, fees and payouts among it
// are recorded against those lines. Claims on the account server keep two
// computers from recording the same activity; an item is confirmed only once
// every one of its postings is saved, so a failed one is tried again next time.
import { companyRef, serverRequest } from '../account';
import { loadSettings, readStored, writeStored } from '../companyData';
import { importBankLines, recordBankBalance, type ImportedLine } from '../banking';
import { getDatabase } from '../db';
import { toIsoDate, today } from '../format';
import { saveTransaction } from '../ledger';
import { errorText } from '../shell';
import { INVOICE_PAID_SQL, INVOICE_TOTAL_SQL } from './invoices';
import { onlinePayments, saveOnlinePaymentSetting, setPayLinkStatuses, stripeStatus, updatePayLinks } from './onlinePayments';
import type { TransactionInput } from './types';

export interface StripeItem {
  id: string;
  type: string;
  created: number; // Unix seconds
  arrival_date?: number | null;
  currency: string;
  amount_cents: number;
  fee_cents?: number | null;
  invoice_id?: number | null;
  customer_name?: string | null;
  description?: string | null;
  method?: string | null;
}

interface StripeLink {
  invoice_id: number;
  url: string;
  status: string;
  amount_cents?: number;
}

interface StripeBalance {
  available_cents: number;
  pending_cents: number;
  payouts?: { amount_cents: number; balance_transaction: string }[];
}

interface ActivityPage {
  items?: StripeItem[];
  links?: StripeLink[];
  balance?: StripeBalance | null;
  complete?: boolean;
  until?: number | null;
}

const TYPE_LABELS: Readonly<Record<string, string>> = {
  charge: 'Payment',
  payment: 'Payment',
  payout: 'Payout to bank',
  payout_failure: 'Payout returned',
  refund: 'Refund',
  payment_refund: 'Refund',
  payment_failure_refund: 'Bank payment failed',
  adjustment: 'Adjustment (dispute)',
  stripe_fee: 'Stripe fee',
};

export function stripeTypeLabel(type: string): string {
  const label = TYPE_LABELS[type];
  if (label) return label;
  const words = type.replace(/_/g, ' ');
  return words.charAt(0).toUpperCase() + words.slice(1);
}

// The calendar date on this computer of a Unix time.
export const localDate = (seconds: number) => toIsoDate(new Date(seconds * 1000));

const isUsd = (item: StripeItem) => item.currency.toLowerCase() === 'usd';

// The bank lines of the items in dollars: the amount, and the fee as a line
// of its own.
export function stripeBankLines(items: readonly StripeItem[], invoiceNumber: (id: number) => string): ImportedLine[] {
  const lines: ImportedLine[] = [];
  for (const item of items) {
    if (!isUsd(item)) continue;
    const date = localDate(item.created);
    const label = stripeTypeLabel(item.type);
    const invoice = item.invoice_id != null ? `Invoice ${invoiceNumber(item.invoice_id)}` : null;
    if (item.amount_cents !== 0) {
      const description = ['Stripe', label, item.customer_name, invoice ?? item.description].filter((part) => !!part).join(' · ');
      lines.push({ date, amount: item.amount_cents, description, externalId: `stripe:${item.id}`, payeeHint: item.customer_name || null });
    }
    const fee = item.fee_cents ?? 0;
    if (fee !== 0) {
      const after = invoice ? ` · ${invoice}` : item.amount_cents === 0 ? '' : ` · ${label}`;
      lines.push({ date, amount: -fee, description: `Stripe fee${after}`, externalId: `stripe:${item.id}:fee`, payeeHint: 'Stripe' });
    }
  }
  return lines;
}

export interface PostingInvoice {
  id: number;
  number: string;
  payee_id: number | null;
  receivable_id: number | null;
  open: number;
}

export interface PostingAccounts {
  clearing: number;
  fee: number;
  payout: number | null;
  stripePayee: number | null;
}

export interface Posting {
  externalId: string;
  txn: TransactionInput;
}

const PAID_ONLINE: Readonly<Record<string, string>> = {
  us_bank_account: 'Paid online (bank) through Stripe',
  card: 'Paid online (card) through Stripe',
};

// What an item records in the books: a payment of its invoice (and an
// expense for the fee), or a transfer for a payout; nothing otherwise.
export function stripePostings(item: StripeItem, invoice: PostingInvoice | null, accounts: PostingAccounts): Posting[] {
  const date = localDate(item.created);
  const fee = item.fee_cents ?? 0;
  if ((item.type === 'charge' || item.type === 'payment') && item.amount_cents > 0 && invoice && invoice.payee_id !== null && invoice.receivable_id !== null) {
    const postings: Posting[] = [
      {
        externalId: `stripe:${item.id}`,
        txn: {
          kind: 'payment',
          date,
          payeeId: invoice.payee_id,
          memo: PAID_ONLINE[item.method ?? ''] ?? 'Paid online through Stripe',
          splits: [
            { accountId: accounts.clearing, amount: item.amount_cents },
            { accountId: invoice.receivable_id, amount: -item.amount_cents },
          ],
          applications: invoice.open > 0 ? [{ invoiceId: invoice.id, amount: Math.min(item.amount_cents, invoice.open) }] : [],
        },
      },
    ];
    if (fee > 0)
      postings.push({
        externalId: `stripe:${item.id}:fee`,
        txn: {
          kind: 'expense',
          date,
          payeeId: accounts.stripePayee,
          memo: invoice.number ? `Stripe fee for invoice ${invoice.number}` : 'Stripe fee',
          splits: [
            { accountId: accounts.clearing, amount: -fee },
            { accountId: accounts.fee, amount: fee },
          ],
        },
      });
    return postings;
  }
  if (item.type === 'payout' && accounts.payout !== null && item.amount_cents < 0 && fee === 0) {
    return [
      {
        externalId: `stripe:${item.id}`,
        txn: {
          kind: 'transfer',
          date: localDate(item.arrival_date ?? item.created),
          memo: 'Stripe payout',
          splits: [
            { accountId: accounts.clearing, amount: item.amount_cents },
            { accountId: accounts.payout, amount: -item.amount_cents },
          ],
        },
      },
    ];
  }
  return [];
}

const MAX_PAGES = 20;

async function fetchActivity(ref: string, since: number): Promise<{ items: StripeItem[]; links: StripeLink[]; balance: StripeBalance | null }> {
  const items: StripeItem[] = [];
  let links: StripeLink[] = [];
  let balance: StripeBalance | null | undefined;
  let before: number | null = null;
  for (let page = 0; page < MAX_PAGES; page++) {
    const answer: ActivityPage = await serverRequest<ActivityPage>('POST', '/api/stripe/activity', { company_ref: ref, since, before });
    items.push(...(answer.items ?? []));
    links = answer.links ?? [];
    if (balance === undefined) balance = answer.balance ?? null;
    const until = answer.until ?? null;
    if (answer.complete || until === null || until === before) break;
    before = until;
  }
  return { items, links, balance: balance ?? null };
}

async function loadPostingInvoices(ids: readonly number[]): Promise<Map<number, PostingInvoice>> {
  if (ids.length === 0) return new Map();
  const db = await getDatabase();
  const rows = await db.select<PostingInvoice>(
    `SELECT t.id, COALESCE(t.reference, CAST(t.id AS TEXT)) AS number, t.payee_id,
            (SELECT s.account_id FROM splits s JOIN accounts a ON a.id = s.account_id
              WHERE s.transaction_id = t.id AND a.subtype = 'receivable' ORDER BY s.id LIMIT 1) AS receivable_id,
            ${INVOICE_TOTAL_SQL} - ${INVOICE_PAID_SQL} AS open
       FROM transactions t WHERE t.kind = 'invoice' AND t.id IN (SELECT value FROM json_each($1))`,
    [JSON.stringify(ids)],
  );
  return new Map(rows.map((row) => [row.id, row]));
}

// The clearing account's lines still waiting, by external id.
async function newLineIds(accountId: number): Promise<Map<string, number>> {
  const db = await getDatabase();
  const rows = await db.select<{ id: number; external_id: string }>(
    "SELECT id, external_id FROM bank_lines WHERE account_id = $1 AND status = 'new' AND external_id LIKE 'stripe:%'",
    [accountId],
  );
  return new Map(rows.map((row) => [row.external_id, row.id]));
}

// What the balance leaves out: payouts already booked as reaching the bank
// after today are still in the clearing account's books.
async function payoutsBookedLater(accountId: number, balance: StripeBalance): Promise<number> {
  const payouts = balance.payouts ?? [];
  if (payouts.length === 0) return 0;
  const db = await getDatabase();
  const rows = await db.select<{ external_id: string; booked: string | null }>(
    `SELECT l.external_id,
            COALESCE((SELECT t.date FROM transactions t WHERE t.id = l.transaction_id),
                     (SELECT MIN(t.date) FROM bank_line_matches m JOIN transactions t ON t.id = m.transaction_id WHERE m.bank_line_id = l.id)) AS booked
       FROM bank_lines l WHERE l.account_id = $1 AND l.status <> 'new' AND l.external_id IN (SELECT value FROM json_each($2))`,
    [accountId, JSON.stringify(payouts.map((p) => `stripe:${p.balance_transaction}`))],
  );
  const later = new Set(rows.filter((row) => row.booked !== null && row.booked > today()).map((row) => row.external_id));
  return payouts.filter((p) => later.has(`stripe:${p.balance_transaction}`)).reduce((sum, p) => sum + p.amount_cents, 0);
}

// This computer's name for itself towards the payment service, made once.
const DEVICE_ID_KEY = 'wendrosil.deviceId';

function deviceId(): string {
  let id = readStored(DEVICE_ID_KEY);
  if (!id) {
    try {
      id = crypto.randomUUID();
    } catch {
      return 'this-computer';
    }
    writeStored(DEVICE_ID_KEY, id);
  }
  return id;
}

export interface StripeDownload {
  added: number; // bank lines
  recorded: number; // items whose postings all saved
  handled: number; // postings saved
  failure: string | null; // the first posting that couldn't be saved
}

export async function downloadStripeActivity(): Promise<StripeDownload> {
  const nothing: StripeDownload = { added: 0, recorded: 0, handled: 0, failure: null };
  await stripeStatus();
  const settings = onlinePayments(await loadSettings());
  if (!settings.connected || settings.account === null || settings.feeAccount === null) return nothing;
  const clearing = settings.account;
  const since = settings.since ?? Math.floor(Date.now() / 1000) - 86_400;
  const db = await getDatabase();
  await db.execute(
    "UPDATE accounts SET detail = 'payment_processor' WHERE id = $1 AND name = 'Stripe' COLLATE NOCASE AND detail = 'checking'",
    [clearing],
  );

  const ref = await companyRef();
  const { items, links, balance } = await fetchActivity(ref, since);
  setPayLinkStatuses(links);

  const usd = items.filter(isUsd);
  const invoices = await loadPostingInvoices([...new Set(usd.flatMap((item) => (item.invoice_id != null ? [item.invoice_id] : [])))]);
  const numberOf = (id: number) => invoices.get(id)?.number ?? String(id);
  const lines = stripeBankLines(usd, numberOf);
  const added = lines.length > 0 ? (await importBankLines(clearing, lines, 'Stripe download')).added : 0;

  const waiting = await newLineIds(clearing);
  const accounts: PostingAccounts = { clearing, fee: settings.feeAccount, payout: settings.payoutAccount, stripePayee: settings.payee };
  const postingsOf = new Map<string, Posting[]>();
  for (const item of usd) {
    if (!waiting.has(`stripe:${item.id}`)) continue;
    const postings = stripePostings(item, item.invoice_id != null ? (invoices.get(item.invoice_id) ?? null) : null, accounts);
    if (postings.length > 0) postingsOf.set(item.id, postings);
  }

  let recorded = 0;
  let handled = 0;
  let failure: string | null = null;
  if (postingsOf.size > 0) {
    const device = deviceId();
    const { granted } = await serverRequest<{ granted: string[] }>('POST', '/api/stripe/claims', { company_ref: ref, device, items: [...postingsOf.keys()] });
    const done: string[] = [];
    for (const id of granted ?? []) {
      let allSaved = true;
      for (const posting of postingsOf.get(id) ?? []) {
        try {
          await saveTransaction({ ...posting.txn, bankLineId: waiting.get(posting.externalId) ?? null });
          handled++;
        } catch (error) {
          allSaved = false;
          failure ??= errorText(error);
        }
      }
      // An item with a posting that failed stays unconfirmed, so any computer
      // can record it on a later download.
      if (allSaved) {
        recorded++;
        done.push(id);
      }
    }
    if (done.length > 0) await serverRequest('POST', '/api/stripe/claims/done', { company_ref: ref, device, items: done });
  }

  if (items.length > 0) {
    const newest = Math.max(...items.map((item) => item.created));
    await saveOnlinePaymentSetting('since', Math.max(since, newest - 60));
  }
  await saveOnlinePaymentSetting('syncedAt', new Date().toISOString());
  if (balance)
    await recordBankBalance(clearing, { date: today(), amount: balance.available_cents + balance.pending_cents + (await payoutsBookedLater(clearing, balance)) }, 'download');
  await resendChangedLinks(links);
  return { added, recorded, handled, failure };
}

// Links whose amount no longer matches what is open on their invoice are
// sent again with that amount; pending ones are left alone.
async function resendChangedLinks(links: readonly StripeLink[]): Promise<void> {
  const priced = links.filter((link) => link.status !== 'pending' && typeof link.amount_cents === 'number');
  if (priced.length === 0) return;
  const open = await loadPostingInvoices(priced.map((link) => link.invoice_id));
  const changed = new Map<number, number>();
  for (const link of priced) {
    const invoice = open.get(link.invoice_id);
    if (!invoice) continue;
    const amount = Math.max(0, invoice.open);
    if (amount !== link.amount_cents) changed.set(link.invoice_id, amount);
  }
  if (changed.size > 0) await updatePayLinks([...changed.keys()], changed);
}

// The sentence the banking page shows after a download.
export function stripeDownloadText(result: StripeDownload): string {
  const lines = result.added === 1 ? '1 new line' : `${result.added} new lines`;
  const recorded = result.recorded === 1 ? '1 payment recorded' : `${result.recorded} payments recorded`;
  return `Stripe: ${lines}, ${recorded}.${result.failure ? ` ${result.failure}` : ''}`;
}
