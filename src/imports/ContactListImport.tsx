// Importing customers, vendors, employees or other payees from a list: what
// is new, what is already in the books (exactly, or probably under a
// slightly different name), what gets filled in, and one save.
import { useState } from 'react';
import { FilePicker, SHEET_EXTENSIONS } from '../attachments';
import { readCsv } from '../banking';
import { importContacts, loadPayeeDetails, loadPayeesWithEmployees, type PayeeRole } from '../ledger';
import { errorText } from '../shell';
import { Dialog, HelpDot } from '../ui';
import {
  contactCounts,
  contactResultText,
  contactSummaryText,
  matchContacts,
  parseContactList,
  ROLE_WORDS,
  type ContactPlanEntry,
} from './contactList';
import { ExportGuide, ExportGuideToggle } from './ExportGuide';
import './imports.css';

export interface ContactListImportProps {
  role: PayeeRole | null;
  onClose: (result: string | null) => void;
}

interface Plan {
  fileName: string;
  entries: ContactPlanEntry[];
  skipped: number;
}

const BANK_FILE = 'That looks like a bank or card file (dates and amounts), not a list of names. Import it on the Banking page.';
const NO_NAMES = "Couldn't find any names in that file.";
const SAMPLE_SIZE = 6;
const DIFFERENCES_SHOWN = 50;

const HEADER_WORD: Readonly<Record<PayeeRole | 'payee', string>> = {
  customer: 'Customer',
  vendor: 'Vendor',
  employee: 'Employee',
  payee: 'Payee',
};

export function ContactListImport({ role, onClose }: ContactListImportProps) {
  const words = ROLE_WORDS[role ?? 'payee'];
  const [plan, setPlan] = useState<Plan | null>(null);
  const [ticked, setTicked] = useState<Set<number>>(new Set());
  const [overwrite, setOverwrite] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);

  const read = async (fileName: string, text: string) => {
    const parsed = parseContactList(readCsv(text), role);
    if (parsed.looksLikeBankFile) return setError(BANK_FILE);
    if (parsed.contacts.length === 0) return setError(NO_NAMES);
    try {
      // Employees are compared on their employee details too.
      const payees = await (role === 'employee' ? loadPayeesWithEmployees() : loadPayeeDetails());
      const entries = matchContacts(parsed.contacts, payees);
      setError(null);
      setPlan({ fileName, entries, skipped: parsed.skipped });
      setTicked(new Set(entries.flatMap((entry, i) => (entry.kind === 'similar' ? [i] : []))));
      setOverwrite(false);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const run = async () => {
    if (!plan) return;
    setBusy(true);
    setError(null);
    try {
      const items = plan.entries.map((entry, i) => ({
        contact: entry.contact,
        targetId: entry.kind === 'existing' || (entry.kind === 'similar' && ticked.has(i)) ? entry.targetId : null,
        overwrite,
      }));
      const { added, updated } = await importContacts(role, items);
      onClose(contactResultText(role, added, updated));
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const toggle = (i: number) =>
    setTicked((current) => {
      const next = new Set(current);
      if (next.has(i)) next.delete(i);
      else next.add(i);
      return next;
    });

  const counts = plan ? contactCounts(plan.entries, ticked) : null;
  return (
    <Dialog open onClose={() => onClose(null)} className="dialog contact-list-import">
      <h2 className="dialog-title">{`Import ${words.many}`}</h2>
      <div className="dialog-body">
        <div className="field import-file-field">
          <div className="import-field-label">
            <span>File</span>
            {role && <ExportGuideToggle open={guideOpen} onToggle={() => setGuideOpen(!guideOpen)} />}
          </div>
          {guideOpen && role && <ExportGuide topic={role} />}
          <FilePicker accept={SHEET_EXTENSIONS} types="CSV or Excel" chosen={plan?.fileName ?? null} onFile={(name, text) => void read(name, text)} onError={setError} />
        </div>
        {!plan && (
          <p className="muted">
            {`Needs a column of names (headed Name, ${HEADER_WORD[role ?? 'payee']}, or Company). Phone, email, address, and the other details are picked up too, including QuickBooks' Contact List reports. You can import the same list again later: it adds to who's already here instead of making copies.`}{' '}
            <HelpDot guide="importing-contacts" section="again">How re-importing works</HelpDot>
          </p>
        )}
        {plan && counts && <ContactPlanView plan={plan} counts={counts} ticked={ticked} onToggle={toggle} overwrite={overwrite} onOverwrite={setOverwrite} role={role} />}
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" disabled={busy} onClick={() => onClose(null)}>Cancel</button>
        <button type="button" className="primary" disabled={!plan || busy} onClick={() => void run()}>
          {busy ? 'Importing…' : plan ? `Import ${plan.entries.length}` : 'Import'}
        </button>
      </div>
    </Dialog>
  );
}

interface PlanViewProps {
  plan: Plan;
  counts: ReturnType<typeof contactCounts>;
  ticked: ReadonlySet<number>;
  onToggle: (i: number) => void;
  overwrite: boolean;
  onOverwrite: (on: boolean) => void;
  role: PayeeRole | null;
}

function ContactPlanView({ plan, counts, ticked, onToggle, overwrite, onOverwrite, role }: PlanViewProps) {
  const words = ROLE_WORDS[role ?? 'payee'];
  const similar = plan.entries.flatMap((entry, i) => (entry.kind === 'similar' ? [{ entry, i }] : []));
  const differing = plan.entries.filter(
    (entry, i) => entry.differences.length > 0 && (entry.kind === 'existing' || (entry.kind === 'similar' && ticked.has(i))),
  );
  const nothingToDo = counts.merging > 0 && counts.fresh === 0 && counts.filled === 0 && counts.differing === 0;
  return (
    <div className="import-preview">
      <p className="import-summary">{contactSummaryText(plan.entries.length, counts, plan.skipped)}</p>
      {similar.length > 0 && (
        <section className="import-similar">
          <h3>
            Probably the same as one you have <HelpDot guide="importing-contacts" section="merge">How matching works</HelpDot>
          </h3>
          <p className="muted">
            {`The names differ only in punctuation or an ending like “Inc”. Checked ones add to the one in your books instead of making a second. Uncheck any that are a different ${words.one}.`}
          </p>
          <ul className="import-similar-list">
            {similar.slice(0, DIFFERENCES_SHOWN).map(({ entry, i }) => (
              <li key={i}>
                <label className="check">
                  <input type="checkbox" checked={ticked.has(i)} onChange={() => onToggle(i)} />
                  {`${entry.contact.name} → same as ${entry.targetName ?? ''}`}
                </label>
              </li>
            ))}
          </ul>
          {similar.length > DIFFERENCES_SHOWN && <p className="muted">{`…and ${similar.length - DIFFERENCES_SHOWN} more.`}</p>}
        </section>
      )}
      {differing.length > 0 && (
        <section className="import-differences">
          <label className="check">
            <input type="checkbox" checked={overwrite} onChange={(e) => onOverwrite(e.target.checked)} />
            {`Use the file's details where they differ from your books (${differing.length} ${differing.length === 1 ? words.one : words.many})`}
          </label>
          <p className="muted">Unchecked, what's in your books is kept. Blank cells in the file never erase anything.</p>
          <details>
            <summary>Show the differences</summary>
            <table className="import-difference-table">
              <tbody>
                {differing.slice(0, DIFFERENCES_SHOWN).flatMap((entry, n) =>
                  entry.differences.map((d, k) => (
                    <tr key={`${n}-${k}`}>
                      <td>{k === 0 ? entry.targetName : ''}</td>
                      <td>{d.label}</td>
                      <td>{d.books}</td>
                      <td>→</td>
                      <td>{d.file}</td>
                    </tr>
                  )),
                )}
              </tbody>
            </table>
            {differing.length > DIFFERENCES_SHOWN && <p className="muted">{`…and ${differing.length - DIFFERENCES_SHOWN} more.`}</p>}
          </details>
        </section>
      )}
      <table className="import-sample">
        <tbody>
          {plan.entries.slice(0, SAMPLE_SIZE).map(({ contact }) => (
            <tr key={contact.name}>
              <td>{contact.name}</td>
              <td>{contact.email}</td>
              <td>{contact.phone || contact.mobile}</td>
              <td>{contact.address.split('\n').join(', ')}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {plan.entries.length > SAMPLE_SIZE && <p className="muted">{`…and ${plan.entries.length - SAMPLE_SIZE} more.`}</p>}
      {nothingToDo && <p>Everything in this file is already in your books.</p>}
    </div>
  );
}
