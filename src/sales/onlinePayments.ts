// Online card and bank payments of invoices, through the account server's
// payment routes: the settings that turn them on, the connection status, and
// the pay link of each invoice. Links and their statuses are kept in memory
// while the application runs.
import { companyRef, openUrl, serverRequest } from '../account';
import { loadSettings, saveSetting } from '../companyData';
import { getDatabase, newRowId } from '../db';
import { INVOICE_PAID_SQL, INVOICE_TOTAL_SQL } from './invoices';

export interface OnlinePaymentSettings {
  connected: boolean;
  card: boolean; // offer card payment
  bank: boolean; // offer bank payment
  emailButton: boolean; // "Pay now" in invoice e-mails
  pdfLink: boolean; // print the pay link on invoices
  qr: boolean; // print a QR code of the link
  account: number | null; // the Stripe clearing account
  feeAccount: number | null;
  payoutAccount: number | null;
  payee: number | null; // the payee "Stripe"
  since: number | null; // Unix seconds activity is downloaded from
  syncedAt: string | null;
}

export const STRIPE_SETTING_KEYS: Readonly<Record<keyof OnlinePaymentSettings, string>> = {
  connected: 'stripe_connected',
  card: 'stripe_card',
  bank: 'stripe_bank',
  emailButton: 'stripe_email_button',
  pdfLink: 'stripe_pdf_link',
  qr: 'stripe_qr',
  account: 'stripe_account',
  feeAccount: 'stripe_fee_account',
  payoutAccount: 'stripe_payout_account',
  payee: 'stripe_payee',
  since: 'stripe_since',
  syncedAt: 'stripe_synced_at',
};

type Settings = Readonly<Record<string, string | undefined>>;

// "1" is on; missing or empty takes the default; anything else is off.
function flag(settings: Settings, key: string, fallback: boolean): boolean {
  const value = settings[key];
  if (value === undefined || value === '') return fallback;
  return value === '1';
}

function digits(settings: Settings, key: string): number | null {
  const value = settings[key] ?? '';
  return /^\d+$/.test(value) ? Number(value) : null;
}

export function onlinePayments(settings: Settings): OnlinePaymentSettings {
  const key = STRIPE_SETTING_KEYS;
  return {
    connected: flag(settings, key.connected, false),
    card: flag(settings, key.card, true),
    bank: flag(settings, key.bank, true),
    emailButton: flag(settings, key.emailButton, true),
    pdfLink: flag(settings, key.pdfLink, true),
    qr: flag(settings, key.qr, false),
    account: digits(settings, key.account),
    feeAccount: digits(settings, key.feeAccount),
    payoutAccount: digits(settings, key.payoutAccount),
    payee: digits(settings, key.payee),
    since: digits(settings, key.since),
    syncedAt: settings[key.syncedAt] || null,
  };
}

// Booleans are stored as "1" and "0"; null deletes the setting.
export function saveOnlinePaymentSetting(
  name: keyof OnlinePaymentSettings,
  value: boolean | number | string | null,
): Promise<void> {
  const text = typeof value === 'boolean' ? (value ? '1' : '0') : value === null ? null : String(value);
  return saveSetting(STRIPE_SETTING_KEYS[name], text);
}

export interface StripeStatus {
  connected: boolean;
  configured?: boolean;
  display_name?: string | null;
  livemode?: boolean;
  charges_enabled?: boolean;
  connected_at?: number | null;
  error?: string | null;
}

const query = (ref: string) => `company_ref=${encodeURIComponent(ref)}`;

// The connection as the server sees it. A change is saved in the settings,
// and a new connection gets its accounts; failures of that are left for the
// next look.
export async function stripeStatus(): Promise<StripeStatus> {
  const status = await serverRequest<StripeStatus>('GET', `/api/stripe/status?${query(await companyRef())}`);
  try {
    const settings = onlinePayments(await loadSettings());
    if (Boolean(status.connected) !== settings.connected) {
      await saveOnlinePaymentSetting('connected', Boolean(status.connected));
      if (status.connected) await setUpStripeAccounts(settings, status.connected_at ?? null);
    }
  } catch {
    // The status itself is still right.
  }
  return status;
}

export async function connectStripe(): Promise<void> {
  const answer = await serverRequest<{ url: string }>('POST', '/api/stripe/connect', { company_ref: await companyRef() });
  await openUrl(answer.url);
}

export async function disconnectStripe(): Promise<void> {
  await serverRequest('DELETE', '/api/stripe/connection', { company_ref: await companyRef() });
  await saveOnlinePaymentSetting('connected', false);
  linkUrls.clear();
}

async function accountExists(id: number | null): Promise<boolean> {
  if (id === null) return false;
  const db = await getDatabase();
  return (await db.select('SELECT 1 FROM accounts WHERE id = $1', [id])).length > 0;
}

async function findOrMakeAccount(
  found: string,
  make: { name: string; type: string; subtype: string | null; detail: string | null; description: string },
): Promise<number> {
  const db = await getDatabase();
  const [existing] = await db.select<{ id: number }>(`SELECT id FROM accounts WHERE ${found} ORDER BY id LIMIT 1`);
  if (existing) return existing.id;
  const id = await newRowId('accounts');
  await db.execute(
    'INSERT INTO accounts (id, name, type, subtype, detail, is_active, description) VALUES ($1, $2, $3, $4, $5, 1, $6)',
    [id, make.name, make.type, make.subtype, make.detail, make.description],
  );
  return id;
}

async function findOrMakeStripePayee(): Promise<number> {
  const db = await getDatabase();
  const [payee] = await db.select<{ id: number; roles: number; used: number }>(
    `SELECT p.id, p.is_customer + p.is_vendor + p.is_employee AS roles,
            EXISTS (SELECT 1 FROM transactions t WHERE t.payee_id = p.id) AS used
       FROM payees p WHERE p.name = 'Stripe'`,
  );
  if (!payee) {
    const id = await newRowId('payees');
    await db.execute("INSERT INTO payees (id, name, is_vendor) VALUES ($1, 'Stripe', 1)", [id]);
    return id;
  }
  if (payee.roles === 0 && !payee.used) await db.execute('UPDATE payees SET is_vendor = 1 WHERE id = $1', [payee.id]);
  return payee.id;
}

// The clearing account, the fee account and the payee "Stripe": the configured
// ones while they exist, else found by name, else made; each saved in its
// setting. Downloads start a minute before the connection.
async function setUpStripeAccounts(settings: OnlinePaymentSettings, connectedAt: number | null): Promise<void> {
  if (!(await accountExists(settings.account))) {
    const id = await findOrMakeAccount("type = 'asset' AND name = 'Stripe' COLLATE NOCASE", {
      name: 'Stripe',
      type: 'asset',
      subtype: 'bank',
      detail: 'payment_processor',
      description: 'Online invoice payments waiting in Stripe, until each payout reaches the bank.',
    });
    await saveOnlinePaymentSetting('account', id);
  }
  if (!(await accountExists(settings.feeAccount))) {
    const id = await findOrMakeAccount("type = 'expense' AND name COLLATE NOCASE IN ('Merchant fees', 'Stripe fees')", {
      name: 'Stripe fees',
      type: 'expense',
      subtype: null,
      detail: null,
      description: "Stripe's fees on online payments.",
    });
    await saveOnlinePaymentSetting('feeAccount', id);
  }
  if (settings.payee === null) await saveOnlinePaymentSetting('payee', await findOrMakeStripePayee());
  if (settings.since === null) {
    const from = connectedAt ?? Math.floor(Date.now() / 1000);
    await saveOnlinePaymentSetting('since', from - 60);
  }
}

// ---- pay links --------------------------------------------------------------

export interface PayLink {
  url: string;
  status: string;
}

const linkUrls = new Map<number, string>();
const linkStatuses = new Map<number, string>();
const LINK_BATCH = 200;

// The status the last download or link update gave the invoice's link
// ("pending" while a bank payment clears).
export function payLinkStatus(invoiceId: number): string | undefined {
  return linkStatuses.get(invoiceId);
}

// Replaces the link statuses with those of a download.
export function setPayLinkStatuses(links: ReadonlyArray<{ invoice_id: number; status: string }>): void {
  linkStatuses.clear();
  for (const link of links) linkStatuses.set(link.invoice_id, link.status);
}

interface LinkInvoice {
  id: number;
  number: string | null;
  due_date: string | null;
  customer_name: string | null;
  customer_email: string | null;
  total: number;
  paid: number;
}

async function linkInvoices(ids: ReadonlyArray<number>): Promise<LinkInvoice[]> {
  if (ids.length === 0) return [];
  const db = await getDatabase();
  const marks = ids.map((_, i) => `$${i + 1}`).join(', ');
  return db.select<LinkInvoice>(
    `SELECT t.id, t.reference AS number, t.due_date, p.name AS customer_name, p.email AS customer_email,
            ${INVOICE_TOTAL_SQL} AS total, ${INVOICE_PAID_SQL} AS paid
       FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id
      WHERE t.kind = 'invoice' AND t.id IN (${marks})`,
    [...ids],
  );
}

// Asks the server for the links of these invoices, for what is left to pay on
// each (or the balance given), 200 invoices a request; answers them by invoice.
export async function updatePayLinks(
  invoiceIds: ReadonlyArray<number>,
  balances?: ReadonlyMap<number, number>,
): Promise<Map<number, PayLink>> {
  const settings = onlinePayments(await loadSettings());
  const ref = await companyRef();
  const answered = new Map<number, PayLink>();
  for (let start = 0; start < invoiceIds.length; start += LINK_BATCH) {
    const invoices = await linkInvoices(invoiceIds.slice(start, start + LINK_BATCH));
    const links = invoices.map((invoice) => ({
      invoice_id: invoice.id,
      number: invoice.number ?? String(invoice.id),
      amount_cents: Math.max(0, balances?.get(invoice.id) ?? invoice.total - invoice.paid),
      due_date: invoice.due_date,
      customer_name: invoice.customer_name,
      customer_email: invoice.customer_email,
    }));
    if (links.length === 0) continue;
    const answer = await serverRequest<{ links?: { invoice_id: number; url: string; status: string }[] }>(
      'PUT',
      '/api/stripe/links',
      { company_ref: ref, card: settings.card, bank: settings.bank, links },
    );
    for (const link of answer?.links ?? []) {
      linkUrls.set(link.invoice_id, link.url);
      linkStatuses.set(link.invoice_id, link.status);
      answered.set(link.invoice_id, { url: link.url, status: link.status });
    }
  }
  return answered;
}

export interface PayLinkOptions {
  card: boolean;
  bank: boolean;
  qr: boolean;
  pdfLink: boolean;
}

// The link a printed invoice or an e-mail offers: none unless connected with
// card or bank offered, nor for a link that is closed or paid. When the server
// can't be asked, the link this session already had.
export async function payLinkFor(invoiceId: number): Promise<{ url: string; options: PayLinkOptions } | null> {
  const settings = onlinePayments(await loadSettings());
  if (!settings.connected || (!settings.card && !settings.bank)) return null;
  const options = { card: settings.card, bank: settings.bank, qr: settings.qr, pdfLink: settings.pdfLink };
  try {
    const link = (await updatePayLinks([invoiceId])).get(invoiceId);
    if (!link || link.status === 'closed' || link.status === 'paid') return null;
    return { url: link.url, options };
  } catch {
    const cached = linkUrls.get(invoiceId);
    return cached ? { url: cached, options } : null;
  }
}

// After a payment: the links this session made for these invoices follow
// their new balances. Failures wait for the next update.
export async function refreshPayLinks(invoiceIds: ReadonlyArray<number>): Promise<void> {
  try {
    if (!onlinePayments(await loadSettings()).connected) return;
    const cached = invoiceIds.filter((id) => linkUrls.has(id));
    if (cached.length > 0) await updatePayLinks(cached);
  } catch {
    // Left as they were.
  }
}
