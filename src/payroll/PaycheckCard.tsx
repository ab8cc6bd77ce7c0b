import { formatMoney } from '../format';
import { EMPLOYEE_TAXES, EMPLOYER_TAXES, hoursAmount, isPerHour, setEmployeeTax, setEmployerTax, type PaycheckSheet, type SheetEarning } from './model';
import type { BuiltPaycheck } from './sheets';

export function PaycheckAmountInput({ label, value, onChange }: { label: string; value: string; onChange: (text: string) => void }) {
  return <input className="amount" aria-label={label} placeholder="0.00" value={value} onChange={(e) => onChange(e.target.value)} />;
}

export interface PaycheckCardProps {
  sheet: PaycheckSheet;
  built: BuiltPaycheck;
  showErrors: boolean;
  onChange: (sheet: PaycheckSheet) => void;
  onOpenEmployee: () => void;
  numberedLater: boolean;
  hoursFromTime: boolean;
}

// One employee's paycheck: what they earned, what was withheld and what the
// employer owes on top.
export function PaycheckCard({ sheet, built, showErrors, onChange, onOpenEmployee, numberedLater, hoursFromTime }: PaycheckCardProps) {
  const error = showErrors && sheet.include ? built.errors.find((e) => e.includes(sheet.name)) : undefined;
  const setEarning = (index: number, earning: SheetEarning) =>
    onChange({ ...sheet, earnings: sheet.earnings.map((e, i) => (i === index ? earning : e)) });
  const setDeduction = (index: number, changes: Partial<PaycheckSheet['deductions'][number]>) =>
    onChange({ ...sheet, deductions: sheet.deductions.map((d, i) => (i === index ? { ...d, ...changes } : d)) });
  const classes = ['paycheck-card', sheet.include ? '' : 'left-out', error ? 'has-error' : ''].filter(Boolean).join(' ');
  return (
    <section className={classes} aria-label={`Paycheck for ${sheet.name}`}>
      <div className="paycheck-row">
        <label className="check">
          <input type="checkbox" checked={sheet.include} onChange={(e) => onChange({ ...sheet, include: e.target.checked })} />
          {sheet.name}
        </label>
        {sheet.include && (
          <>
            <label className="field narrow">
              <span>Check # / reference</span>
              <input
                placeholder={numberedLater ? 'When printed' : 'Optional'}
                disabled={numberedLater}
                value={numberedLater ? '' : sheet.reference}
                onChange={(e) => onChange({ ...sheet, reference: e.target.value })}
              />
            </label>
            <span className="muted">Net pay</span>
            <strong aria-label={`${sheet.name} net pay`}>{formatMoney(built.net)}</strong>
          </>
        )}
      </div>
      {sheet.include && (
        <div className="paycheck-columns">
          <div>
            <h4>Pay</h4>
            {sheet.earnings.length === 0 ? (
              <p className="muted">
                No pay set up for them. Add their pay on their{' '}
                <button type="button" className="link-button" onClick={onOpenEmployee}>
                  employee page
                </button>
                .
              </p>
            ) : (
              sheet.earnings.map((earning, index) => (
                <div className="paycheck-row" key={index}>
                  <span>{earning.label}</span>
                  {isPerHour(earning.kind) && (
                    <>
                      <input
                        className="hours"
                        aria-label={`${earning.label} hours`}
                        placeholder="Hours"
                        value={earning.hours}
                        onChange={(e) => {
                          const cents = hoursAmount(e.target.value, earning.rate);
                          setEarning(index, { ...earning, hours: e.target.value, amount: cents !== null ? formatMoney(cents, false) : earning.amount });
                        }}
                      />
                      {earning.rate !== null && <span className="muted">{`× ${formatMoney(earning.rate)}`}</span>}
                      {hoursFromTime && earning.kind === 'hourly' && <span className="hint">From Time</span>}
                    </>
                  )}
                  <PaycheckAmountInput label={earning.label} value={earning.amount} onChange={(amount) => setEarning(index, { ...earning, amount })} />
                </div>
              ))
            )}
            <div className="paycheck-row">
              <span>Gross pay</span>
              <strong>{formatMoney(built.gross)}</strong>
            </div>
          </div>
          <div>
            <h4>Withheld</h4>
            {EMPLOYEE_TAXES.map((tax) => (
              <div className="paycheck-row" key={tax.code}>
                <span>{tax.label}</span>
                <PaycheckAmountInput
                  label={`${tax.label} withheld`}
                  value={sheet.employeeTaxes[tax.code] ?? ''}
                  onChange={(text) => onChange(setEmployeeTax(sheet, tax.code, text))}
                />
              </div>
            ))}
            {sheet.deductions.map((deduction, index) => (
              <div key={index}>
                <div className="paycheck-row">
                  <input
                    aria-label="Deduction"
                    placeholder="Deduction (401(k), health…)"
                    value={deduction.label}
                    onChange={(e) => setDeduction(index, { label: e.target.value })}
                  />
                  <PaycheckAmountInput label={`${deduction.label || 'Deduction'} amount`} value={deduction.amount} onChange={(amount) => setDeduction(index, { amount })} />
                  <button
                    type="button"
                    className="remove-line"
                    title="Remove deduction"
                    aria-label="Remove deduction"
                    onClick={() => onChange({ ...sheet, deductions: sheet.deductions.filter((_, i) => i !== index) })}
                  >
                    ×
                  </button>
                </div>
                <label className="check">
                  <input type="checkbox" checked={deduction.beforeFica} onChange={(e) => setDeduction(index, { beforeFica: e.target.checked })} />
                  Before Social Security and Medicare
                </label>
              </div>
            ))}
            <button
              type="button"
              className="link-button"
              onClick={() => onChange({ ...sheet, deductions: [...sheet.deductions, { label: '', amount: '', beforeFica: false }] })}
            >
              + Add deduction
            </button>
          </div>
          <div>
            <h4>Employer taxes</h4>
            {EMPLOYER_TAXES.map((tax) => (
              <div className="paycheck-row" key={tax.code}>
                <span>{tax.label}</span>
                <PaycheckAmountInput
                  label={`Employer ${tax.label}`}
                  value={sheet.employerTaxes[tax.code] ?? ''}
                  onChange={(text) => onChange(setEmployerTax(sheet, tax.code, text))}
                />
              </div>
            ))}
            <p className="hint">Social Security and Medicare match what's withheld unless you change them.</p>
          </div>
        </div>
      )}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
