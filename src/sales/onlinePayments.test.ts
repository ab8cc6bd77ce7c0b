import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeBackEnd, TEST_COMPANY, type FakeBackEnd } from '../testing/fakeBackEnd';
import { disconnectStripe, onlinePayments, payLinkFor, payLinkStatus, stripeStatus, updatePayLinks } from './onlinePayments';

describe('onlinePayments', () => {
  it('reads the settings with their defaults', () => {
    expect(onlinePayments({})).toEqual({
      connected: false,
      card: true,
      bank: true,
      emailButton: true,
      pdfLink: true,
      qr: false,
      account: null,
      feeAccount: null,
      payoutAccount: null,
      payee: null,
      since: null,
      syncedAt: null,
    });
    expect(
      onlinePayments({
        stripe_connected: '1',
        stripe_card: '0',
        stripe_bank: 'yes', // anything but "1" is off
        stripe_email_button: '',
        stripe_qr: '1',
        stripe_account: '42',
        stripe_fee_account: '4x',
        stripe_since: '1746000000',
        stripe_synced_at: '2025-05-01T10:00:00Z',
      }),
    ).toMatchObject({
      connected: true,
      card: false,
      bank: false,
      emailButton: true,
      qr: true,
      account: 42,
      feeAccount: null,
      since: 1_746_000_000,
      syncedAt: '2025-05-01T10:00:00Z',
    });
  });
});

// The page's side against a stand-in back end: the server's routes answer
// through server_request, the settings and invoices through the SQL plugin.
describe('the payment routes', () => {
  let back: FakeBackEnd;
  let settings: Record<string, string>;
  let invoices: { id: number; number: string | null; total: number; paid: number }[];

  beforeEach(() => {
    resetDatabaseForTests();
    settings = { company_ref: 'ref/1', stripe_connected: '1' };
    invoices = [];
    back = fakeBackEnd({
      current_company: () => TEST_COMPANY,
      sync_soon: () => null,
      'plugin:sql|select': (args) => {
        const query = String(args.query);
        if (query.startsWith('SELECT key, value FROM settings'))
          return Object.entries(settings).map(([key, value]) => ({ key, value }));
        if (query.includes("t.kind = 'invoice' AND t.id IN")) {
          const ids = args.values as number[];
          return invoices
            .filter((invoice) => ids.includes(invoice.id))
            .map((invoice) => ({ ...invoice, due_date: '2025-06-13', customer_name: 'Acme', customer_email: 'a@x.com' }));
        }
        throw `unexpected query ${query}`;
      },
      save_together: (args) => {
        for (const write of args.writes as { sql: string; params: string[] }[]) {
          if (write.sql.startsWith('DELETE')) delete settings[write.params[0]];
          else settings[write.params[0]] = write.params[1];
        }
        return [];
      },
      server_request: (args) => {
        if (args.path === '/api/stripe/links') {
          const links = (args.body as { links: { invoice_id: number }[] }).links;
          return { links: links.map((link) => ({ invoice_id: link.invoice_id, url: `https://pay.example/${link.invoice_id}`, status: 'open' })) };
        }
        if (String(args.path).startsWith('/api/stripe/status')) return { connected: true, connected_at: 1_746_000_000 };
        return null;
      },
    });
  });
  afterEach(() => resetDatabaseForTests());

  it('asks for the status with the company reference', async () => {
    await expect(stripeStatus()).resolves.toMatchObject({ connected: true });
    expect(back.callsOf('server_request')[0]).toEqual({ method: 'GET', path: '/api/stripe/status?company_ref=ref%2F1', body: null });
  });

  it('asks for links of what is left to pay, 200 invoices a request', async () => {
    invoices = Array.from({ length: 201 }, (_, i) => ({ id: i + 1, number: i === 0 ? null : String(1000 + i), total: 10_000, paid: i * 100 }));
    invoices[200].paid = 20_000; // overpaid: asks for nothing, never less
    const links = await updatePayLinks(invoices.map((invoice) => invoice.id), new Map([[2, 1234]]));
    const requests = back.callsOf('server_request').map((call) => call.body as { card: boolean; links: { invoice_id: number; number: string; amount_cents: number }[] });
    expect(requests.map((request) => request.links.length)).toEqual([200, 1]);
    expect(requests[0].card).toBe(true);
    expect(requests[0].links.slice(0, 3)).toMatchObject([
      { invoice_id: 1, number: '1', amount_cents: 10_000 }, // unnumbered: its id
      { invoice_id: 2, number: '1001', amount_cents: 1234 }, // the balance given
      { invoice_id: 3, amount_cents: 9800 },
    ]);
    expect(requests[1].links[0]).toMatchObject({ invoice_id: 201, amount_cents: 0 });
    expect(links.get(201)).toEqual({ url: 'https://pay.example/201', status: 'open' });
    expect(payLinkStatus(3)).toBe('open');
  });

  it('offers a link only while connected with card or bank, and not once it is paid', async () => {
    invoices = [{ id: 7, number: '1045', total: 2144, paid: 0 }];
    await expect(payLinkFor(7)).resolves.toEqual({
      url: 'https://pay.example/7',
      options: { card: true, bank: true, qr: false, pdfLink: true },
    });

    back.handlers.server_request = () => ({ links: [{ invoice_id: 7, url: 'https://pay.example/7', status: 'paid' }] });
    await expect(payLinkFor(7)).resolves.toBeNull();

    // The server can't be reached: the link this session already had.
    back.handlers.server_request = () => {
      throw "Couldn't reach the Wendrosil server. Check your internet connection.";
    };
    await expect(payLinkFor(7)).resolves.toMatchObject({ url: 'https://pay.example/7' });

    settings.stripe_card = '0';
    settings.stripe_bank = '0';
    await expect(payLinkFor(7)).resolves.toBeNull();
    settings.stripe_card = '1';
    back.handlers.server_request = () => null;
    await disconnectStripe();
    expect(settings.stripe_connected).toBe('0');
    await expect(payLinkFor(7)).resolves.toBeNull();
  });
});
