import { describe, expect, it } from 'vitest';
import type { PayeeRow, TransactionInput } from '../ledger';
import type { OpenDocument } from '../sales';
import { fakeSelects } from '../testing/fakeSelects';
import { saveInvoice, shipAddressChange, type InvoiceSaveInput } from './invoiceSave';

const acme = { id: 5, name: 'Acme', ship_address: '1 Old Rd' } as PayeeRow;
const invoice = (total: number): TransactionInput => ({
  kind: 'invoice',
  date: '2025-05-01',
  reference: '1001',
  payeeId: 5,
  splits: [
    { accountId: 3, amount: total },
    { accountId: 11, amount: -total },
  ],
});
const payment = (id: number, ...applications: [number, number][]): TransactionInput => ({
  kind: id > 50 ? 'credit_memo' : 'payment',
  date: '2025-04-01',
  payeeId: 5,
  splits: [],
  applications: applications.map(([invoiceId, amount]) => ({ invoiceId, amount })),
});
const input = (over: Partial<InvoiceSaveInput>): InvoiceSaveInput => ({
  mode: 'invoice',
  editingId: null,
  record: invoice(50000),
  customer: acme,
  total: 50000,
  applied: 0,
  shipTo: '1 Old Rd',
  rememberShipTo: true,
  estimateId: null,
  creditOffer: null,
  overpaid: null,
  files: [],
  ...over,
});

interface Call {
  saves: { id: number | null; txn: TransactionInput; also: { sql: string; params: unknown[] }[]; appliesToSaved: unknown[]; attachments: unknown[] }[];
}

// The saved payments and credits, and the back end that takes the one call.
function books(answer: number[] | string, closingDate: string | null = null) {
  const saved: Record<number, TransactionInput> = { 7: payment(7, [40, 30000]), 8: payment(8, [40, 20000]), 61: payment(61) };
  const header = (txn: TransactionInput) => ({ kind: txn.kind, date: txn.date, reference: null, memo: null, payee_id: 5, due_date: null, ship_to: null, delivery: null, no_tax_reason: null, tax_state: null });
  return fakeSelects(
    [
      // What was paid on invoice 40, oldest first.
      [/WHERE a\.invoice_id/, [{ payment_id: 7, date: '2025-04-01', amount: 30000 }, { payment_id: 8, date: '2025-04-02', amount: 20000 }]],
      [/FROM transactions WHERE id/, (values) => (saved[values[0] as number] ? [header(saved[values[0] as number])] : [])],
      [/FROM splits WHERE transaction_id/, [{ id: 1, account_id: 100, amount: 50000 }, { id: 2, account_id: 3, amount: -50000 }]],
      [/FROM splits/, []],
      [/FROM payment_applications WHERE payment_id/, (values) => saved[values[0] as number]?.applications ?? []],
      [/FROM settings/, closingDate ? [{ key: 'closing_date', value: closingDate }] : []],
    ],
    {
      new_row_id: () => 900,
      save_transactions: () => {
        if (typeof answer === 'string') throw answer;
        return answer;
      },
    },
  );
}

describe('saving an invoice as one write', () => {
  it('sends the customer ship-to, the estimate, the picked files and the applied credit with the invoice', async () => {
    const back = books([41, 61]);
    const credit: OpenDocument = { id: 61, kind: 'credit_memo', payee_id: 5, payee: 'Acme', number: null, date: '2025-04-01', due_date: null, memo: null, total: 10000, paid: 0, open: 10000, applied_here: 0 };
    const saved = await saveInvoice(
      input({ shipTo: '9 New St', estimateId: 12, creditOffer: { credits: [credit], amount: 10000 }, files: [{ path: '/home/pat/order.pdf', emailWith: true }] }),
    );
    expect(saved).toEqual({ id: 41, text: 'Saved invoice 1001 for Acme (500.00). 100.00 of their credit applied.' });
    const calls = back.callsOf('save_transactions') as unknown as Call[];
    expect(calls).toHaveLength(1);
    const [document, applied] = calls[0].saves;
    expect(document.also.map((w) => [w.sql.split(' ').slice(0, 3).join(' '), w.params])).toEqual([
      ['UPDATE payees SET', ['9 New St', 5]],
      ['UPDATE estimates SET', [{ savedId: true }, 12]],
      ['INSERT INTO estimate_events', [900, 12, 'invoiced', '1001']],
    ]);
    expect(document.attachments).toEqual([{ path: '/home/pat/order.pdf', emailWith: true }]);
    expect([applied.id, applied.appliesToSaved]).toEqual([61, [{ save: 0, amount: 10000 }]]);
    // Nothing is written around the call.
    expect([...back.callsOf('save_together'), ...back.callsOf('plugin:sql|execute'), ...back.callsOf('add_attachment')]).toEqual([]);
  });

  it("moves an edited invoice's overpayment off its newest payment in the write that lowers its total", async () => {
    const back = books([8, 40]);
    const saved = await saveInvoice(input({ editingId: 40, record: invoice(35000), total: 35000, overpaid: { excess: 15000, target: null } }));
    expect(saved).toEqual({ id: 40, text: 'Saved invoice 1001 for Acme (350.00). 150.00 of what was paid is kept as Acme\'s credit.' });
    const [call] = back.callsOf('save_transactions') as unknown as Call[];
    expect(call.saves.map((s) => [s.id, s.txn.applications])).toEqual([
      [8, [{ invoiceId: 40, amount: 5000 }]],
      [40, undefined],
    ]);
  });

  it('refuses a credit in the closed period before anything is saved, naming it', async () => {
    const back = books([41, 61], '2025-04-30');
    const credit: OpenDocument = { id: 61, kind: 'credit_memo', payee_id: 5, payee: 'Acme', number: null, date: '2025-04-01', due_date: null, memo: null, total: 10000, paid: 0, open: 10000, applied_here: 0 };
    await expect(saveInvoice(input({ creditOffer: { credits: [credit], amount: 10000 } }))).rejects.toThrow(
      "Acme's credit from 04/01/2025 is in the closed period, so it can't be applied: untick it, or move the closing date in Company settings first.",
    );
    expect(back.callsOf('save_transactions')).toEqual([]);
  });

  it('passes a refusal on and leaves nothing to explain', async () => {
    books("You can't apply more than the credit's 100.00 total.");
    await expect(saveInvoice(input({}))).rejects.toBe("You can't apply more than the credit's 100.00 total.");
  });
});

describe("the customer's ship-to", () => {
  it.each([
    ['kept ticked: the new one', '9 New St', true, '9 New St'],
    ['unticked while it is the saved one: cleared', '1 Old Rd', false, null],
    ['unticked for another one: kept', '9 New St', false, undefined],
    ['unchanged: no write', '1 Old Rd', true, undefined],
  ])('%s', (_, shipTo, remember, written) => {
    const write = shipAddressChange(acme, shipTo, remember);
    expect(write ? write.params?.[0] : undefined).toBe(written);
  });
});
