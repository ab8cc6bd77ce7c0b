import { useState } from 'react';
import { useCompany } from '../companyData';
import { formatMoney, today } from '../format';
import { setTrack1099 } from '../ledger';
import { printPage, saveCsvFile } from '../output';
import { errorText } from '../shell';
import { MoreMenu, PageStatus, PinButton, safeFileName, toCsv, useQuery } from '../ui';
import {
  classify1099,
  csvRows1099,
  default1099Year,
  firstTransactionDate,
  intro1099,
  maskedTaxId,
  nextSort1099,
  sorted1099,
  status1099,
  vendorPayments1099,
  years1099,
  type Sort1099,
} from './vendors1099';

async function load1099(year: number) {
  const [rows, first] = await Promise.all([vendorPayments1099(`${year}-01-01`, `${year}-12-31`), firstTransactionDate()]);
  return { ...classify1099(rows, year), first };
}

// The year's vendors marked for 1099s with what they were paid, and the
// unmarked payees paid enough that they may need one.
export function Vendors1099Page({ onOpenVendor }: { onOpenVendor: (id: number) => void }) {
  const { company } = useCompany();
  const [year, setYear] = useState(() => default1099Year(today()));
  const [reload, setReload] = useState(0);
  const [sort, setSort] = useState<Sort1099>(null);
  const [note, setNote] = useState<string | null>(null);
  const state = useQuery(() => load1099(year), [year, reload]);
  const { threshold, tracked, toReview, first } = state.status === 'ok' ? state.data : { threshold: 0, tracked: [], toReview: [], first: null };
  const rows = sorted1099(tracked, sort);
  const header = (column: NonNullable<Sort1099>['column'], label: string, num = false) => (
    <th className={num ? 'num' : undefined} aria-sort={sort?.column === column ? (sort.descending ? 'descending' : 'ascending') : undefined}>
      <button type="button" className="link-button" onClick={() => setSort(nextSort1099(sort, column))}>
        {label}
      </button>
    </th>
  );
  const exportCsv = async () => {
    try {
      const saved = await saveCsvFile(safeFileName(`${company.name} - 1099 vendors - ${year}.csv`), toCsv(csvRows1099(rows)));
      if (saved) setNote(`Saved ${saved}`);
    } catch (e) {
      setNote(`Couldn't save: ${errorText(e)}`);
    }
  };
  return (
    <div className="vendors-1099-page">
      <div className="page-header">
        <h1 className="page-title">1099 vendors</h1>
        <PinButton />
        <span className="spacer" />
        {note && <span className="muted no-print">{note}</span>}
        <label className="field narrow">
          <span>Year</span>
          <select value={year} onChange={(e) => setYear(Number(e.target.value))}>
            {years1099(today(), first, year).map((y) => (
              <option key={y} value={y}>
                {y}
              </option>
            ))}
          </select>
        </label>
        <MoreMenu
          items={[
            { label: 'Print / PDF', onSelect: () => void printPage(false, `1099 vendors ${year}`) },
            { label: 'Export CSV', onSelect: () => void exportCsv() },
          ]}
        />
      </div>
      {state.status !== 'ok' && <PageStatus state={state} />}
      {state.status === 'ok' && <p className="muted no-print">{intro1099(threshold, year)}</p>}
      {state.status !== 'ok' ? null : tracked.length === 0 ? (
        <p className="placeholder-line">No vendors are marked for 1099s yet. Open a vendor, choose Edit, and tick “Track for 1099”.</p>
      ) : (
        <table className="data-table">
          <thead>
            <tr>
              {header('vendor', 'Vendor')}
              <th>Tax ID</th>
              {header('bank', 'Paid from bank', true)}
              {header('card', 'Paid by card', true)}
              {header('form', `${year} 1099`)}
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.id} className="clickable" onClick={() => onOpenVendor(row.id)}>
                <td>{row.name}</td>
                <td>{maskedTaxId(row.tax_id) || '—'}</td>
                <td className="num">{formatMoney(row.bank_paid)}</td>
                <td className="num">{row.card_paid !== 0 ? formatMoney(row.card_paid) : ''}</td>
                <td>
                  {row.needs1099 ? (
                    <>
                      <span className="badge">Needs 1099</span>
                      {row.missing.length > 0 && ` Missing ${row.missing.join(' and ')}`}
                    </>
                  ) : (
                    status1099(row, threshold)
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {toReview.length > 0 && (
        <section className="screen-card" aria-label={`Also paid ${formatMoney(threshold)} or more`}>
          <h2>{`Also paid ${formatMoney(threshold)} or more`}</h2>
          <p className="muted">Not marked for 1099s. Contractors, landlords, and lawyers usually need one.</p>
          <ul className="plain-list">
            {toReview.map((row) => (
              <li key={row.id}>
                {`${row.name} ${formatMoney(row.bank_paid)} `}
                <button
                  type="button"
                  className="secondary"
                  onClick={() =>
                    void setTrack1099(row.id, true)
                      .then(() => setReload((n) => n + 1))
                      .catch((e) => setNote(errorText(e)))
                  }
                >
                  Track for 1099
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
