// Receivable and payable aging: what each customer owes, or what is owed
// to each vendor, on a day, split by how late each open document is; the
// total is checked against the receivable or payable accounts.
import { Fragment, useState } from 'react';
import { asOfText, formatDate, formatDollars, formatMoney } from '../../format';
import { centsForCsv, useQuery, withMember, type CsvValue } from '../../ui';
import { AsOfPicker, useAsOfDate } from '../frame/period';
import { asOfMeta, csvAsOf, ReportFrame } from '../frame/ReportFrame';
import { openDocumentsAsOf } from '../queries';
import { accountTotals } from '../reportData';
import { AGING_BUCKETS, agingRows, type AgedDocument, type Aging } from '../reportModel';
import { SortHeader, useSort } from '../frame/sort';
import type { ReportPageProps } from './pageProps';

export type AgingSide = 'customer' | 'vendor';

const SIDE_TEXT = {
  customer: {
    title: 'A/R Aging',
    party: 'Customer',
    empty: (date: string) => `No customers owe you anything as of ${date}.`,
    account: 'Accounts Receivable',
    through: 'invoices and payments',
  },
  vendor: {
    title: 'A/P Aging',
    party: 'Vendor',
    empty: (date: string) => `You don't owe any vendors anything as of ${date}.`,
    account: 'Accounts Payable',
    through: 'bills and bill payments',
  },
} as const;

const DOCUMENT_NOUNS: Readonly<Record<string, string>> = {
  credit_memo: 'Credit memo',
  vendor_credit: 'Vendor credit',
  payment: 'Unapplied payment',
  bill_payment: 'Unapplied payment',
  invoice: 'Invoice',
  bill: 'Bill',
};

export function documentText(document: AgedDocument): string {
  let text = DOCUMENT_NOUNS[document.kind] ?? 'Invoice';
  if (document.number) text += ` ${document.number}`;
  text += ` · ${formatDate(document.date)}`;
  if (document.due_date) text += ` · due ${formatDate(document.due_date)}`;
  if (document.daysPastDue > 0) text += ` · ${document.daysPastDue} days late`;
  return text;
}

export function agingFootnote(side: AgingSide, control: number, agingTotal: number): string | null {
  if (control === agingTotal) return null;
  const text = SIDE_TEXT[side];
  return `The ${text.account} account shows ${formatDollars(control)}. The difference of ${formatDollars(control - agingTotal)} comes from entries made directly to that account (such as journal entries) rather than through ${text.through}.`;
}

export function agingCsv(side: AgingSide, aging: Aging): CsvValue[][] {
  return [
    [SIDE_TEXT[side].party, ...AGING_BUCKETS.map((b) => b.label), 'Total'],
    ...aging.rows.map((row) => [row.party, ...AGING_BUCKETS.map((b) => centsForCsv(row.buckets[b.id])), centsForCsv(row.total)]),
    ['Total', ...AGING_BUCKETS.map((b) => centsForCsv(aging.buckets[b.id])), centsForCsv(aging.total)],
  ];
}

async function loadAging(side: AgingSide, asOf: string): Promise<{ aging: Aging; control: number }> {
  const [documents, totals] = await Promise.all([openDocumentsAsOf(side === 'customer' ? 'invoice' : 'bill', asOf), accountTotals(asOf)]);
  const subtype = side === 'customer' ? 'receivable' : 'payable';
  const sum = totals.filter((a) => a.subtype === subtype).reduce((s, a) => s + a.balance, 0);
  return { aging: agingRows(documents, asOf), control: side === 'customer' ? sum : -sum };
}

export function AgingPage({ side, onOpenTransaction, embedded }: ReportPageProps & { side: AgingSide }) {
  const text = SIDE_TEXT[side];
  const asOf = useAsOfDate({ embeddedTo: embedded?.to });
  const state = useQuery(() => loadAging(side, asOf.asOf), [side, asOf.asOf], true);
  const title = embedded?.title ?? text.title;
  return (
    <ReportFrame
      title={title}
      pin={!embedded}
      state={state}
      meta={asOfMeta(asOf.asOf)}
      controls={!embedded && <AsOfPicker asOf={asOf} />}
      actions={{
        name: text.title,
        title,
        period: csvAsOf(asOf.asOf),
        when: asOfText(asOf.asOf),
        rows: () => (state.data ? agingCsv(side, state.data.aging) : []),
      }}
      render={({ aging, control }) =>
        aging.rows.length === 0 ? (
          <p className="empty-state">{text.empty(formatDate(asOf.asOf))}</p>
        ) : (
          <>
            <AgingTable side={side} aging={aging} onOpenTransaction={onOpenTransaction} />
            {agingFootnote(side, control, aging.total) && <p className="report-footnote">{agingFootnote(side, control, aging.total)}</p>}
          </>
        )
      }
    />
  );
}

const bucketText = (cents: number) => (cents === 0 ? '–' : formatMoney(cents));

function AgingTable({ side, aging, onOpenTransaction }: { side: AgingSide; aging: Aging; onOpenTransaction: (id: number) => void }) {
  const [expanded, setExpanded] = useState<ReadonlySet<number | null>>(new Set());
  const sort = useSort(aging.rows, (row, column) => (column === 'party' ? row.party : column === 'total' ? row.total : row.buckets[column as keyof typeof row.buckets]));
  const toggle = (id: number | null) => setExpanded((current) => withMember(current, id));
  return (
    <div className="card">
      <table className="report-table aging">
        <thead>
          <tr>
            <SortHeader column="party" label={SIDE_TEXT[side].party} sort={sort} />
            {AGING_BUCKETS.map((bucket) => (
              <SortHeader key={bucket.id} column={bucket.id} label={bucket.label} sort={sort} numeric />
            ))}
            <SortHeader column="total" label="Total" sort={sort} numeric />
          </tr>
        </thead>
        <tbody>
          {sort.rows.map((row) => {
            const open = expanded.has(row.partyId);
            return (
              <Fragment key={row.partyId ?? 'none'}>
                <tr className="clickable party-row" title="Show details" onClick={() => toggle(row.partyId)} aria-expanded={open}>
                  <td>
                    <span aria-hidden="true">{open ? '▾ ' : '▸ '}</span>
                    {row.party}
                  </td>
                  {AGING_BUCKETS.map((bucket) => (
                    <td key={bucket.id} className={bucket.id === 'over90' && row.buckets.over90 !== 0 ? 'amount-cell aging-bad' : 'amount-cell'}>
                      {bucketText(row.buckets[bucket.id])}
                    </td>
                  ))}
                  <td className="amount-cell">{formatMoney(row.total)}</td>
                </tr>
                {open &&
                  row.documents.map((document) => (
                    <tr key={document.id} className="clickable document-row" onClick={() => onOpenTransaction(document.id)}>
                      <td className="indented">{documentText(document)}</td>
                      {AGING_BUCKETS.map((bucket) => (
                        <td key={bucket.id} className="amount-cell">
                          {document.bucket === bucket.id ? formatMoney(document.open) : ''}
                        </td>
                      ))}
                      <td className="amount-cell" />
                    </tr>
                  ))}
              </Fragment>
            );
          })}
        </tbody>
        <tfoot>
          <tr>
            <td>Total</td>
            {AGING_BUCKETS.map((bucket) => (
              <td key={bucket.id} className="amount-cell">
                {aging.buckets[bucket.id] === 0 ? '–' : formatDollars(aging.buckets[bucket.id])}
              </td>
            ))}
            <td className="amount-cell">{formatDollars(aging.total)}</td>
          </tr>
        </tfoot>
      </table>
    </div>
  );
}
