import { createPortal } from 'react-dom';
import { formatDate, formatMoney } from '../format';
import { sheetLayout, type Alignment, type CheckSheet, type CompanyOnCheck, type PlacedField, type StubLayout } from './checkLayout';
import './checks.css';

const inches = (n: number) => `${n}in`;

function Field({ field }: { field: PlacedField }) {
  return (
    <div
      className={`check-sheet-field check-${field.field}`}
      data-field={field.field}
      style={{
        left: inches(field.left),
        top: inches(field.top),
        width: inches(field.width),
        fontSize: `${field.pt}pt`,
        fontWeight: field.weight,
        textAlign: field.align,
      }}
    >
      {field.lines.map((line, i) => (
        <div key={i} className={i === 0 && field.field === 'company' ? 'check-company-name' : undefined}>
          {line}
          {field.filler && <span className="check-filler">{' ' + '*'.repeat(100)}</span>}
        </div>
      ))}
    </div>
  );
}

function StubBody({ body }: { body: StubLayout['body'] }) {
  if (body.kind === 'bills') {
    return (
      <table>
        <thead>
          <tr>
            <th>Bill</th>
            <th>Date</th>
            <th className="num">Bill total</th>
            <th className="num">Paid</th>
          </tr>
        </thead>
        <tbody>
          {body.bills.map((bill, i) => (
            <tr key={i}>
              <td>{bill.number}</td>
              <td>{formatDate(bill.date)}</td>
              <td className="num">{formatMoney(bill.total, false)}</td>
              <td className="num">{formatMoney(bill.paid, false)}</td>
            </tr>
          ))}
          {body.more !== undefined && (
            <tr>
              <td colSpan={4}>{`…and ${body.more} more`}</td>
            </tr>
          )}
        </tbody>
      </table>
    );
  }
  if (body.kind === 'lines') {
    return (
      <table>
        <tbody>
          {body.lines.map((line, i) => (
            <tr key={i}>
              <td>{line.account}</td>
              <td>{line.memo ?? ''}</td>
              <td className="num">{formatMoney(line.amount, false)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  }
  const { stub, periodStart, periodEnd } = body;
  const group = (name: string, rows: typeof stub.earnings, hours: boolean) =>
    rows.length === 0 ? null : (
      <>
        <tr className="stub-group">
          <th>{name}</th>
          <th className="num">{hours ? 'Hours' : ''}</th>
          <th className="num">This check</th>
          <th className="num">Year to date</th>
        </tr>
        {rows.map((row, i) => (
          <tr key={`${name}-${i}`}>
            <td>{row.label}</td>
            <td className="num">{hours && row.hours != null ? row.hours : ''}</td>
            <td className="num">{formatMoney(row.amount, false)}</td>
            <td className="num">{formatMoney(row.yearToDate, false)}</td>
          </tr>
        ))}
      </>
    );
  return (
    <>
      {periodStart && periodEnd && <p>{`Pay period ${formatDate(periodStart)} – ${formatDate(periodEnd)}`}</p>}
      <table>
        <tbody>
          {group('Earnings', stub.earnings, true)}
          {group('Taxes withheld', stub.taxes, false)}
          {group('Deductions', stub.deductions, false)}
          <tr>
            <th colSpan={2}>Gross pay</th>
            <td className="num">{formatMoney(stub.gross, false)}</td>
            <td className="num">{formatMoney(stub.grossYearToDate, false)}</td>
          </tr>
          <tr>
            <th colSpan={2}>Net pay</th>
            <td className="num">{formatMoney(stub.net, false)}</td>
            <td className="num">{formatMoney(stub.netYearToDate, false)}</td>
          </tr>
        </tbody>
      </table>
    </>
  );
}

function Stub({ stub }: { stub: StubLayout }) {
  return (
    <div className="check-stub" style={{ left: inches(stub.left), top: inches(stub.top), width: inches(stub.width), height: inches(stub.height) }}>
      <div className="stub-head">
        <strong className="stub-payee">{stub.head.payee}</strong>
        <span>{stub.head.date}</span>
        {stub.head.number && <span>{stub.head.number}</span>}
      </div>
      <div className="stub-body">
        <StubBody body={stub.body} />
      </div>
      <div className="stub-foot">
        <span>{stub.foot.account}</span>
        <strong>{stub.foot.amount}</strong>
      </div>
    </div>
  );
}

export interface CheckSheetsProps {
  sheets: CheckSheet[];
  alignment: Alignment;
  company: CompanyOnCheck | null;
}

// The voucher sheets, drawn outside the application's content: one letter
// page each, the check on top and two stubs under it, placed in inches.
export function CheckSheets({ sheets, alignment, company }: CheckSheetsProps) {
  return createPortal(
    <div className="check-sheets" aria-hidden="true">
      {sheets.map((sheet, i) => {
        const layout = sheetLayout(sheet, alignment, company);
        return (
          <section key={i} className="check-sheet">
            <div className="check-sheet-content" style={{ transform: `translate(${inches(layout.shiftRight)}, ${inches(layout.shiftDown)})` }}>
              {layout.fields.map((field) => (
                <Field key={field.field} field={field} />
              ))}
              {layout.stubs.map((stub) => (
                <Stub key={stub.top} stub={stub} />
              ))}
            </div>
          </section>
        );
      })}
    </div>,
    document.body,
  );
}
