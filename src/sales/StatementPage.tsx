// A customer's statement as a printable document: the period's activity
// with a running balance, what is owed by age, and the amount due.
import { useState } from 'react';
import { loadSettings, useCompany } from '../companyData';
import { formatDate, formatLongDate, formatMoney, today } from '../format';
import { invoiceRecipients, loadPayees } from '../ledger';
import { AGING_BUCKETS, agingRows, customerOpenItems, openDocumentsAsOf } from '../reports';
import { PageStatus, useQuery } from '../ui';
import { CompanyBlock, DocumentArticle, DocumentField, DocumentToolbar, MessageAndFooter, useDocumentEmail } from './DocumentFrame';
import { activityText, buildStatement, STATEMENT_PERIODS, statementStart, type StatementPeriod } from './statement';
import './sales.css';

async function loadStatement(customerId: number) {
  const asOf = today();
  const [payees, items, open, settings] = await Promise.all([loadPayees(), customerOpenItems(customerId), openDocumentsAsOf('invoice', asOf), loadSettings()]);
  const customer = payees.find((p) => p.id === customerId) ?? null;
  const aging = agingRows(open, asOf).rows.find((row) => row.partyId === customerId) ?? null;
  return { customer, items, aging, settings };
}

// A negative amount is written with a minus sign, never in parentheses.
const signedMoney = (cents: number) => (cents < 0 ? `−${formatMoney(-cents)}` : formatMoney(cents));

export function StatementPage({ customerId, onBack }: { customerId: number; onBack: () => void }) {
  const { company } = useCompany();
  const [period, setPeriod] = useState<StatementPeriod>('90');
  const state = useQuery(() => loadStatement(customerId), [customerId]);
  const date = today();
  const start = statementStart(period, date);
  const data = state.status === 'ok' ? state.data : null;
  const statement = data ? buildStatement(data.items, start, date) : null;
  const customerName = data?.customer?.name ?? '';
  const fileName = `${company.name} Statement ${customerName} ${date}`;
  const email = useDocumentEmail(async () => ({
    message: {
      kind: 'statement',
      greetingName: customerName,
      number: '',
      amount: `$${formatMoney(statement?.closing ?? 0)}`,
      date: formatLongDate(date),
      companyName: company.name,
      signature: data?.settings.email_signature ?? '',
    },
    fileName,
    recipients: await invoiceRecipients(customerId),
  }));
  return (
    <div className="statement-page">
      <DocumentToolbar
        onBack={onBack}
        email={email}
        printTitle={fileName}
        controls={
          <select aria-label="Period" value={period} onChange={(e) => setPeriod(e.target.value as StatementPeriod)}>
            {STATEMENT_PERIODS.map((p) => (
              <option key={p.id} value={p.id}>
                {p.label}
              </option>
            ))}
          </select>
        }
      />
      {!data || !statement ? (
        <PageStatus state={state} />
      ) : (
        <DocumentArticle>
          <div className="document-head">
            <CompanyBlock company={company} settings={data.settings} />
            <div>
              <div className="document-kind">Statement</div>
              <DocumentField label="Date">{formatLongDate(date)}</DocumentField>
              {start && <DocumentField label="Activity from">{formatLongDate(start)}</DocumentField>}
            </div>
          </div>
          <div className="bill-to">
            <div className="document-label">To</div>
            <div>{customerName}</div>
            {data.customer?.address && <div className="address">{data.customer.address}</div>}
            {data.customer?.email && <div>{data.customer.email}</div>}
          </div>
          <table aria-label="Activity">
            <thead>
              <tr>
                <th>Date</th>
                <th>Activity</th>
                <th className="num">Amount</th>
                <th className="num">Balance</th>
              </tr>
            </thead>
            <tbody>
              {start && (
                <tr>
                  <td>{formatDate(start)}</td>
                  <td>Balance forward</td>
                  <td />
                  <td className="num">{formatMoney(statement.opening)}</td>
                </tr>
              )}
              {statement.rows.map((row) => (
                <tr key={row.id}>
                  <td>{formatDate(row.date)}</td>
                  <td>{activityText(row, formatDate)}</td>
                  <td className="num">{signedMoney(row.amount)}</td>
                  <td className="num">{signedMoney(row.balance)}</td>
                </tr>
              ))}
              {statement.rows.length === 0 && (
                <tr>
                  <td colSpan={4} className="muted">
                    No activity in this period.
                  </td>
                </tr>
              )}
            </tbody>
          </table>
          {data.aging && (
            <table aria-label="Aging">
              <thead>
                <tr>
                  {AGING_BUCKETS.map((b) => (
                    <th key={b.id} className="num">
                      {b.label}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                <tr>
                  {AGING_BUCKETS.map((b) => (
                    <td key={b.id} className="num">
                      {formatMoney(data.aging?.buckets[b.id] ?? 0)}
                    </td>
                  ))}
                </tr>
              </tbody>
            </table>
          )}
          <div className="amount-due">
            <span className="document-label">Amount due</span> <strong>{`$${formatMoney(statement.closing)}`}</strong>
          </div>
          <MessageAndFooter footer={data.settings.statement_footer} />
        </DocumentArticle>
      )}
    </div>
  );
}
