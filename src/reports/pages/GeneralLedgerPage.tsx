// General ledger: every account's lines for a period with an opening
// balance, a running balance and totals. Big books hold a quarter of a
// million lines, so the screen draws only the rows near the view; export
// and print take every line.
import { useMemo, useState } from 'react';
import { addDays, describePeriod, formatDate, formatMoney } from '../../format';
import { kindLabel } from '../../ledger';
import { AccountPicker, centsForCsv, useAccountLabel, useQuery, type CsvValue } from '../../ui';
import { CustomizationPills, CustomizePanel, useReportOptions } from '../frame/options';
import { PeriodPicker, useReportRange } from '../frame/period';
import { csvPeriod, periodMeta, ReportFrame } from '../frame/ReportFrame';
import { SkippedRows, useWindowedRows } from '../frame/windowedRows';
import { generalLedgerLines } from '../queries';
import { accountTotals } from '../reportData';
import { generalLedgerSections, type GeneralLedgerSection } from '../reportModel';
import type { ReportPageProps } from './pageProps';

const TITLE = 'General Ledger';

const blankZero = (cents: number) => (cents === 0 ? '' : formatMoney(cents));

export function generalLedgerCsv(sections: readonly GeneralLedgerSection[], label: (a: GeneralLedgerSection['account']) => string): CsvValue[][] {
  const rows: CsvValue[][] = [['Account', 'Date', 'Type', 'No.', 'Payee', 'Memo', 'Debit', 'Credit', 'Balance']];
  for (const section of sections) {
    const name = label(section.account);
    rows.push([name, '', '', '', '', 'Opening balance', '', '', centsForCsv(section.opening)]);
    for (const row of section.rows) {
      rows.push([
        name,
        row.date,
        kindLabel(row.kind),
        row.reference ?? '',
        row.payee ?? '',
        row.memo ?? '',
        row.debit ? centsForCsv(row.debit) : '',
        row.credit ? centsForCsv(row.credit) : '',
        centsForCsv(row.balance),
      ]);
    }
    rows.push([name, '', '', '', '', 'Total', centsForCsv(section.debits), centsForCsv(section.credits), centsForCsv(section.closing)]);
  }
  return rows;
}

type FlatRow =
  | { type: 'head'; key: string; section: GeneralLedgerSection }
  | { type: 'line'; key: string; row: GeneralLedgerSection['rows'][number] }
  | { type: 'total'; key: string; section: GeneralLedgerSection };

function flatten(sections: readonly GeneralLedgerSection[]): FlatRow[] {
  const rows: FlatRow[] = [];
  for (const section of sections) {
    rows.push({ type: 'head', key: `h${section.account.id}`, section });
    for (const row of section.rows) rows.push({ type: 'line', key: `${section.account.id}-${row.row_key}`, row });
    rows.push({ type: 'total', key: `t${section.account.id}`, section });
  }
  return rows;
}

export function GeneralLedgerPage({ onOpenTransaction }: ReportPageProps) {
  const period = useReportRange('this-month');
  const { from, to } = period.range;
  const options = useReportOptions('gl');
  const { basis } = options;
  const showZero = options.options.showZero;
  const [accountId, setAccountId] = useState<number | null>(null);
  const label = useAccountLabel();

  const state = useQuery(
    async () => {
      if (period.invalid) return null;
      const [opening, lines] = await Promise.all([accountTotals(addDays(from, -1), null, basis), generalLedgerLines(from, to, basis)]);
      return { accounts: opening, sections: generalLedgerSections(opening, lines, showZero) };
    },
    [from, to, basis, showZero, period.invalid],
    true,
  );
  const shown = useMemo(
    () => (state.data ? state.data.sections.filter((s) => accountId === null || s.account.id === accountId) : []),
    [state.data, accountId],
  );
  const title = options.options.title ?? TITLE;

  return (
    <ReportFrame
      title={title}
      invalid={period.invalid}
      state={state}
      meta={periodMeta(from, to, basis)}
      controls={
        <>
          <PeriodPicker period={period} />
          <label className="field gl-account">
            <span>Account</span>
            <AccountPicker
              accounts={state.data?.accounts ?? []}
              value={accountId}
              onChange={(id: number) => setAccountId(id)}
              onClear={() => setAccountId(null)}
              placeholder="All accounts"
              ariaLabel="Account"
              allowCreate={false}
              openOnFocus={false}
            />
          </label>
          <CustomizePanel report="gl" title={TITLE} state={options} />
        </>
      }
      above={<CustomizationPills report="gl" state={options} />}
      actions={{
        name: 'General Ledger',
        title,
        period: csvPeriod(from, to, basis),
        when: describePeriod(from, to),
        landscape: true,
        rows: () => generalLedgerCsv(shown, label),
      }}
      render={() =>
        shown.length === 0 ? <p className="empty-state">No activity in this period.</p> : <LedgerTable sections={shown} label={label} onOpenTransaction={onOpenTransaction} />
      }
    />
  );
}

function LedgerTable({ sections, label, onOpenTransaction }: { sections: readonly GeneralLedgerSection[]; label: (a: GeneralLedgerSection['account']) => string; onOpenTransaction: (id: number) => void }) {
  const rows = useMemo(() => flatten(sections), [sections]);
  const { anchor, first, last } = useWindowedRows(rows.length);
  return (
    <div className="card">
      <table className="report-table general-ledger" ref={anchor}>
        <thead>
          <tr>
            <th>Date</th>
            <th>Type</th>
            <th>No.</th>
            <th>Payee</th>
            <th>Memo</th>
            <th className="amount-cell">Debit</th>
            <th className="amount-cell">Credit</th>
            <th className="amount-cell">Balance</th>
          </tr>
        </thead>
        <tbody>
          <SkippedRows count={first} />
          {rows.slice(first, last).map((item) => {
            if (item.type === 'head') {
              return (
                <tr key={item.key} className="account-head">
                  <td colSpan={5}>{label(item.section.account)}</td>
                  <td colSpan={2} className="amount-cell muted" title="Opening balance">
                    Opening balance
                  </td>
                  <td className="amount-cell" title="Opening balance">
                    {formatMoney(item.section.opening)}
                  </td>
                </tr>
              );
            }
            if (item.type === 'total') {
              return (
                <tr key={item.key} className="total-row">
                  <td colSpan={5}>{`Total ${item.section.account.name}`}</td>
                  <td className="amount-cell">{formatMoney(item.section.debits)}</td>
                  <td className="amount-cell">{formatMoney(item.section.credits)}</td>
                  <td className="amount-cell">{formatMoney(item.section.closing)}</td>
                </tr>
              );
            }
            const { row } = item;
            return (
              <tr key={item.key} className="clickable" onClick={() => onOpenTransaction(row.transaction_id)}>
                <td>{formatDate(row.date)}</td>
                <td>{kindLabel(row.kind)}</td>
                <td>{row.reference}</td>
                <td>{row.payee}</td>
                <td>{row.memo}</td>
                <td className="amount-cell">{blankZero(row.debit)}</td>
                <td className="amount-cell">{blankZero(row.credit)}</td>
                <td className="amount-cell">{formatMoney(row.balance)}</td>
              </tr>
            );
          })}
          <SkippedRows count={rows.length - last} />
        </tbody>
      </table>
    </div>
  );
}
