// The "Invoices and bills" dialog: a file with a row for each line of each
// invoice or bill becomes a preview (what comes in, what is already here,
// what is held back and why, which account each category and new tax rate
// goes to), then one all-or-nothing run.
import { useEffect, useMemo, useState } from 'react';
import { linkExistingPayments as linkPaymentsInBooks } from './journalCatchUp';
import { FilePicker, SHEET_EXTENSIONS } from '../attachments';
import { readCsv } from '../banking';
import { selectRows } from '../db';
import { formatDate, formatMoney } from '../format';
import { errorText } from '../shell';
import { AccountPicker, Dialog } from '../ui';
import { planDocuments, type DocumentPlan, type LeftOutDocument } from './documentPlan';
import { parseDocumentsFile, type DocumentSide } from './documentRows';
import { NOTHING_CHANGED, plainImportFailure } from './importRun';
import {
  bringInDocuments,
  loadDocumentsContext,
  matchingRate,
  RunNotTakenBack,
  startingTaxAccount,
  type DocumentsContext,
  type LinkPayments,
} from './documentsRun';
import './documentsImport.css';

export interface DocumentsImportProps {
  onClose: (result: string | null) => void;
  // Turns payments already in the books into payments of what was brought
  // in (by default the journal catch-up's own step).
  linkExistingPayments?: LinkPayments;
}

interface Loaded {
  fileName: string;
  side: DocumentSide;
  context: DocumentsContext;
  plan: DocumentPlan;
  trackNames: { track1: string | null; track2: string | null };
}

// Lists of held-back documents show this many rows; the count says the rest.
const SHOWN_ROWS = 50;

const s = (n: number) => (n === 1 ? '' : 's');
const percent = (ppm: number) => `${String(ppm / 10000)}%`;
const INCOME_FIRST = ['income', 'liability', 'asset', 'equity', 'expense'] as const;
const EXPENSE_FIRST = ['expense', 'asset', 'liability', 'equity', 'income'] as const;

export function previewLine(side: DocumentSide, plan: DocumentPlan): string {
  const n = plan.ready.length;
  const total = plan.ready.reduce((sum, d) => sum + (d.kind === 'credit_memo' || d.kind === 'vendor_credit' ? -d.total : d.total), 0);
  let text = `${n} ${side === 'invoices' ? 'invoice' : 'bill'}${s(n)} to bring in · ${formatMoney(total)}`;
  if (plan.alreadyHere > 0) text += ` · ${plan.alreadyHere} already here`;
  if (plan.beforeStart > 0) text += ` · ${plan.beforeStart} before your start date`;
  return text;
}

export function resultText(side: DocumentSide, saved: number, alreadyHere: number, linked: number, leftOut: number): string {
  let text = `Brought in ${saved} ${side === 'invoices' ? 'invoice' : 'bill'}${s(saved)}`;
  if (alreadyHere > 0) text += ` (${alreadyHere} already here)`;
  if (linked > 0) text += `; ${linked} payment${s(linked)} already in your books now pay${linked === 1 ? 's' : ''} them`;
  if (leftOut > 0) text += `; ${leftOut} left out for you to look at`;
  return `${text}.`;
}

function LeftOutList({ heading, hint, records }: { heading: string; hint: string; records: readonly LeftOutDocument[] }) {
  if (records.length === 0) return null;
  return (
    <section className="documents-left-out" aria-label={heading}>
      <h3>{`${heading}: ${records.length}`}</h3>
      <p className="muted">{hint}</p>
      <ul>
        {records.slice(0, SHOWN_ROWS).map((r, i) => (
          <li key={i}>
            <span className="left-out-name">{`${r.name} · ${r.number || 'no number'}`}</span>
            <span className="left-out-reason">{r.reason}</span>
            <span className="money">{formatMoney(r.total)}</span>
          </li>
        ))}
      </ul>
      {records.length > SHOWN_ROWS && <p className="muted">{`…and ${records.length - SHOWN_ROWS} more.`}</p>}
    </section>
  );
}

export function DocumentsImport({ onClose, linkExistingPayments = linkPaymentsInBooks }: DocumentsImportProps) {
  const [booksStart, setBooksStart] = useState<string | null>(null);
  useEffect(() => {
    selectRows<{ value: string | null }>("SELECT value FROM settings WHERE key = 'books_start'")
      .then((rows) => setBooksStart(rows[0]?.value || null))
      .catch(() => setBooksStart(null));
  }, []);
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [categoryChoice, setCategoryChoice] = useState<Map<string, number | null>>(new Map());
  const [taxAccountId, setTaxAccountId] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<string | null>(null);

  const read = async (fileName: string, text: string) => {
    setError(null);
    const parsed = parseDocumentsFile(readCsv(text));
    if (parsed.side === null || parsed.missingColumns.length > 0) {
      setLoaded(null);
      return setError('That isn\'t an invoices or bills file: it needs Invoice # or Bill #, the customer or vendor, Date, Amount and Total columns.');
    }
    if (parsed.documents.length === 0) {
      setLoaded(null);
      return setError("There's nothing in that file.");
    }
    try {
      const context = await loadDocumentsContext(parsed.side);
      const plan = planDocuments(parsed.documents, context);
      setCategoryChoice(new Map(plan.categories.map((c) => [c.name.toLowerCase(), c.accountId])));
      setTaxAccountId(startingTaxAccount(context.taxRates, context.accounts));
      setLoaded({ fileName, side: parsed.side, context, plan, trackNames: parsed.trackNames });
    } catch (e) {
      setError(errorText(e));
    }
  };

  const invoices = loaded?.side === 'invoices';
  const controlId = useMemo(() => {
    const subtype = invoices ? 'receivable' : 'payable';
    return loaded?.context.accounts.find((a) => a.is_active === 1 && a.subtype === subtype)?.id ?? null;
  }, [loaded, invoices]);
  const newRates = loaded ? loaded.plan.ratesUsed.filter((ppm) => !matchingRate(loaded.context.taxRates, ppm)) : [];
  const categoriesChosen = loaded?.plan.categories.every((c) => categoryChoice.get(c.name.toLowerCase()) != null) ?? false;
  const canRun =
    loaded !== null && loaded.plan.ready.length > 0 && categoriesChosen && controlId !== null && (newRates.length === 0 || taxAccountId !== null);

  const run = async () => {
    if (!loaded || controlId === null) return;
    setBusy(true);
    setError(null);
    try {
      const { plan, side } = loaded;
      const done = await bringInDocuments(
        plan.ready,
        loaded.context,
        { side, controlId, categories: categoryChoice, taxAccountId, trackNames: loaded.trackNames },
        linkExistingPayments,
      );
      const leftOut = plan.review.length + plan.problems.length;
      const message = resultText(side, done.saved, plan.alreadyHere, done.linked, leftOut);
      if (leftOut > 0) setResult(message);
      else onClose(message);
    } catch (e) {
      setError(e instanceof RunNotTakenBack ? e.message : `${NOTHING_CHANGED}${plainImportFailure(errorText(e))}`);
    } finally {
      setBusy(false);
    }
  };

  const accounts = loaded?.context.accounts ?? [];
  return (
    // While bringing in, the dialog stays: the run's result (or its failure) is shown here.
    <Dialog open onClose={() => !busy && onClose(result)} className="dialog documents-import">
      <h2 className="dialog-title">Invoices and bills</h2>
      <div className="dialog-body">
        {result ? (
          <p className="documents-result" role="status">{result}</p>
        ) : (
          <div className="field">
            <span>File</span>
            <FilePicker accept={SHEET_EXTENSIONS} types="CSV or Excel" chosen={loaded?.fileName ?? null} onFile={(name, text) => void read(name, text)} onError={setError} />
          </div>
        )}
        {!loaded && !result && (
          <p className="muted">
            {`One file at a time, with a row for each line of each invoice or bill${booksStart ? `, from ${formatDate(booksStart)} on` : ''}. Importing the same file again won't add anything twice.`}
          </p>
        )}
        {loaded && !result && (
          <div className="documents-preview">
            <p className="documents-summary">{previewLine(loaded.side, loaded.plan)}</p>
            {controlId === null && (
              <p className="form-error">{`Add an Accounts ${invoices ? 'Receivable' : 'Payable'} account to the Chart of Accounts first.`}</p>
            )}
            {loaded.plan.categories.length > 0 && (
              <section aria-label="Categories">
                <h3>{invoices ? 'Which income account does each of these go to?' : 'Which account does each category go to?'}</h3>
                <table className="documents-categories">
                  <tbody>
                    {loaded.plan.categories.map((c) => (
                      <tr key={c.name}>
                        <td>{c.name}</td>
                        <td className="money">{formatMoney(c.total)}</td>
                        <td>
                          <AccountPicker
                            accounts={accounts}
                            value={categoryChoice.get(c.name.toLowerCase()) ?? null}
                            onChange={(id) => setCategoryChoice((m) => new Map(m).set(c.name.toLowerCase(), id))}
                            filter={(a) => !a.subtype}
                            typeOrder={invoices ? INCOME_FIRST : EXPENSE_FIRST}
                            ariaLabel={`Account for ${c.name}`}
                            allowCreate={false}
                          />
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </section>
            )}
            {newRates.length > 0 && (
              <section className="documents-tax" aria-label="Sales tax">
                <p>{`Sales tax of ${newRates.map(percent).join(', ')} is new here. Which account holds the tax you collect?`}</p>
                <AccountPicker
                  accounts={accounts}
                  value={taxAccountId}
                  onChange={setTaxAccountId}
                  filter={(a) => a.type === 'liability' && !a.subtype}
                  typeOrder={['liability']}
                  ariaLabel="Sales tax account"
                  allowCreate={false}
                />
              </section>
            )}
          </div>
        )}
        {/* Still shown beside the result: they are what it left out. */}
        {loaded && (
          <>
            <LeftOutList
              heading="May already be here (not added)"
              hint="Each has the same vendor and amount, or the same number, as something already in your books. If one really is new, enter it by hand."
              records={loaded.plan.review}
            />
            <LeftOutList
              heading="Doesn't add up (not added)"
              hint="Fix these in the file and choose it again; everything else stays as it is."
              records={loaded.plan.problems}
            />
          </>
        )}
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        {result ? (
          <button type="button" className="primary" onClick={() => onClose(result)}>Done</button>
        ) : (
          <>
            <button type="button" className="secondary" data-dismiss disabled={busy} onClick={() => onClose(null)}>Cancel</button>
            <button type="button" className="primary" disabled={!canRun || busy} onClick={() => void run()}>
              {busy ? 'Bringing in…' : `Bring in ${loaded?.plan.ready.length ?? ''}`.trim()}
            </button>
          </>
        )}
      </div>
    </Dialog>
  );
}
