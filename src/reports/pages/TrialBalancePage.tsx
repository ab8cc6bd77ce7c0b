// Trial balance: every account's balance on one day as a debit or a credit,
// with totals that must agree.
import { asOfText, formatDollars, formatMoney } from '../../format';
import { trialBalanceRows } from '../../ledger';
import { centsForCsv, useQuery, type CsvValue } from '../../ui';
import { CustomizationPills, CustomizePanel, useReportOptions } from '../frame/options';
import { AsOfPicker, useAsOfDate } from '../frame/period';
import { asOfMeta, csvAsOf, ReportFrame } from '../frame/ReportFrame';
import { accountTotals } from '../reportData';
import type { ReportPageProps } from './pageProps';
import type { Basis } from '../ledgerLines';

const TITLE = 'Trial Balance';

type TrialBalance = ReturnType<typeof trialBalanceRows>;

const blankZero = (cents: number) => (cents === 0 ? '' : formatMoney(cents));

export function trialBalanceCsv(tb: TrialBalance): CsvValue[][] {
  return [
    ['Code', 'Account', 'Debit', 'Credit'],
    ...tb.rows.map((r) => [r.code ?? '', r.name, r.debit ? centsForCsv(r.debit) : '', r.credit ? centsForCsv(r.credit) : '']),
    ['', 'Total', centsForCsv(tb.totalDebit), centsForCsv(tb.totalCredit)],
  ];
}

export async function loadTrialBalance(asOf: string, basis: Basis, showZero: boolean): Promise<TrialBalance> {
  return trialBalanceRows(await accountTotals(asOf, null, basis), showZero);
}

export function TrialBalancePage({ onOpenAccount }: ReportPageProps) {
  const asOf = useAsOfDate();
  const options = useReportOptions('tb');
  const { basis } = options;
  const showZero = options.options.showZero;
  const state = useQuery(() => loadTrialBalance(asOf.asOf, basis, showZero), [asOf.asOf, basis, showZero], true);
  const title = options.options.title ?? TITLE;

  return (
    <ReportFrame
      title={title}
      state={state}
      meta={asOfMeta(asOf.asOf, basis)}
      controls={
        <>
          <AsOfPicker asOf={asOf} presets={false} />
          <CustomizePanel report="tb" title={TITLE} state={options} />
        </>
      }
      above={<CustomizationPills report="tb" state={options} />}
      actions={{
        name: 'Trial Balance',
        title,
        period: csvAsOf(asOf.asOf, basis),
        when: asOfText(asOf.asOf),
        rows: () => (state.data ? trialBalanceCsv(state.data) : []),
      }}
      render={(tb) =>
        tb.rows.length === 0 ? (
          <p className="empty-state">No posted transactions yet.</p>
        ) : (
          <div className="card">
            <table className="report-table trial-balance">
              <thead>
                <tr>
                  <th className="code-cell">Code</th>
                  <th>Account</th>
                  <th className="amount-cell">Debit</th>
                  <th className="amount-cell">Credit</th>
                </tr>
              </thead>
              <tbody>
                {tb.rows.map((row) => (
                  <tr key={row.id} className="clickable" title="Show transactions" onClick={() => onOpenAccount(row.id, { to: asOf.asOf, basis })}>
                    <td className="code-cell">{row.code}</td>
                    <td>{row.name}</td>
                    <td className="amount-cell">{blankZero(row.debit)}</td>
                    <td className="amount-cell">{blankZero(row.credit)}</td>
                  </tr>
                ))}
              </tbody>
              <tfoot>
                <tr>
                  <td className="code-cell" />
                  <td>
                    Total{' '}
                    {tb.balanced ? (
                      <span className="badge badge-good">Balanced</span>
                    ) : (
                      <span className="badge badge-bad" role="alert">
                        Out of balance
                      </span>
                    )}
                  </td>
                  <td className="amount-cell">{formatDollars(tb.totalDebit)}</td>
                  <td className="amount-cell">{formatDollars(tb.totalCredit)}</td>
                </tr>
              </tfoot>
            </table>
          </div>
        )
      }
    />
  );
}
