// "Moving from another app": a checklist of seven steps that brings the
// books over as they stood on the start date; each step opens an importer
// and remembers in the company settings that it was done or skipped.
import { useState, type ReactNode } from 'react';
import { announceSettingsChanged, loadSettings, settingWrite, type CompanySettings } from '../companyData';
import { saveTogether, selectRows } from '../db';
import { addDays, daysBetween, formatDate, today as localToday } from '../format';
import { errorText } from '../shell';
import { DateField, HelpDot, PinButton, showToast, useQuery } from '../ui';
import { ExportGuide, ExportGuideToggle } from './ExportGuide';
import { exportSources } from './exportGuides';
import { JournalCatchUpImport } from './JournalCatchUpImport';
import { OpenDocumentsImport } from './OpenDocumentsImport';
import { TrialBalanceImport } from './TrialBalanceImport';
import { AccountListImport, ContactListImport, DocumentsImport, PlHistoryImport } from './wizardSteps';
import './moveIn.css';

export type MoveSource = 'qbo' | 'qbd' | 'xero' | 'other';

export const MOVE_SOURCES: readonly { id: MoveSource; label: string }[] = [
  { id: 'qbo', label: 'QuickBooks Online' },
  { id: 'qbd', label: 'QuickBooks Desktop' },
  { id: 'xero', label: 'Xero' },
  { id: 'other', label: 'Something else' },
];

export type MoveDialog = 'accounts' | 'trial' | 'months' | 'journal' | 'documents' | 'receivable' | 'payable' | 'customer' | 'vendor';

// The dialogs whose result marks their own step done here; the others
// write their own keys (the trial balance, the months) or need none.
const DONE_KEYS: Partial<Record<MoveDialog, string>> = {
  accounts: 'move_accounts_done',
  receivable: 'move_ar_done',
  payable: 'move_ap_done',
  documents: 'move_documents_done',
};

export interface MoveInPageProps {
  onSetup: (intent: 'add-account' | 'import') => void;
}

export interface MoveInState {
  settings: CompanySettings;
  bankLines: number;
  hasCustomer: boolean;
  hasVendor: boolean;
}

export async function loadMoveInState(): Promise<MoveInState> {
  const [settings, counts] = await Promise.all([
    loadSettings(),
    selectRows<{ lines: number; customers: number; vendors: number }>(
      `SELECT (SELECT COUNT(*) FROM bank_lines) AS lines,
              EXISTS (SELECT 1 FROM payees WHERE is_customer = 1) AS customers,
              EXISTS (SELECT 1 FROM payees WHERE is_vendor = 1) AS vendors`,
    ),
  ]);
  const row = counts[0];
  return { settings, bankLines: row?.lines ?? 0, hasCustomer: Boolean(row?.customers), hasVendor: Boolean(row?.vendors) };
}

export function skippedSteps(settings: CompanySettings): string[] {
  try {
    const list: unknown = JSON.parse(settings.move_skipped ?? '[]');
    return Array.isArray(list) ? list.filter((s): s is string => typeof s === 'string') : [];
  } catch {
    return [];
  }
}

// The gap note's words: how long ago the books start.
export function gapDays(start: string | null, today: string): number {
  return start && start < today ? daysBetween(start, today) : 0;
}

export function MoveInPage({ onSetup }: MoveInPageProps) {
  const [reload, setReload] = useState(0);
  // The old figures stay on screen while a change reloads them.
  const state = useQuery(loadMoveInState, [reload], true);
  const [dialog, setDialog] = useState<MoveDialog | null>(null);
  const bump = () => setReload((n) => n + 1);

  // Nothing shows until a load succeeds.
  const data = state.status === 'ok' ? state.data : null;
  if (!data) return null;

  const { settings } = data;
  const source: MoveSource = (MOVE_SOURCES.find((s) => s.id === settings.move_from)?.id ?? 'qbo') as MoveSource;
  const helpSource = source === 'other' ? null : source;
  const start = settings.books_start || null;
  const asOf = start ? addDays(start, -1) : null;
  const today = localToday();
  const gap = gapDays(start, today);
  const skipped = skippedSteps(settings);

  const save = async (writes: Parameters<typeof settingWrite>[]) => {
    try {
      await saveTogether(writes.map(([key, value]) => settingWrite(key, value)));
      announceSettingsChanged();
    } catch (e) {
      showToast(errorText(e), { error: true });
    }
    bump();
  };
  const toggleSkip = (id: string) => {
    const next = skipped.includes(id) ? skipped.filter((s) => s !== id) : [...skipped, id];
    void save([['move_skipped', JSON.stringify(next)]]);
  };
  const closeDialog = async (which: MoveDialog, result: string | null) => {
    setDialog(null);
    if (result === null) return;
    const key = DONE_KEYS[which];
    if (key) await save([[key, '1']]);
    showToast(result);
    bump();
  };

  const parts = {
    customers: data.hasCustomer,
    vendors: data.hasVendor,
    receivable: settings.move_ar_done === '1',
    payable: settings.move_ap_done === '1',
  };
  const step5Done = parts.customers && parts.vendors && parts.receivable && parts.payable;
  const step5Started = Object.values(parts).some(Boolean);
  const skip = (id: string, done: boolean, markDone = false) =>
    done ? undefined : { skipped: skipped.includes(id), toggle: () => toggleSkip(id), markDone };

  return (
    <div className="move-in-page">
      <div className="page-header">
        <h1 className="page-title">Moving from another app</h1>
        <PinButton />
      </div>
      <label className="field inline-field move-source">
        <span>Coming from</span>
        <select value={source} onChange={(e) => void save([['move_from', e.target.value]])}>
          {MOVE_SOURCES.map((s) => (
            <option key={s.id} value={s.id}>
              {s.label}
            </option>
          ))}
        </select>
      </label>
      <p className="move-intro">
        Bring over where things stood on your start date, then carry on from there. Skip any step that doesn't apply.{' '}
        <HelpDot guide="moving-in" section="steps">
          How moving in works
        </HelpDot>
      </p>
      <ol className="move-steps">
        <MoveInStep n={1} title="Pick your start date" done={start !== null}>
          <StartDateStep start={start} today={today} gap={gap} source={source} onSave={(date) => void save([['books_start', date]])} onJournal={() => setDialog('journal')} />
        </MoveInStep>
        <MoveInStep
          n={2}
          optional
          title="Your chart of accounts"
          done={settings.move_accounts_done === '1'}
          skip={skip('accounts', settings.move_accounts_done === '1')}
          help={helpSource ? { topic: 'accounts', source: helpSource } : undefined}
          detail={
            source === 'other'
              ? "If your old app has its own list of accounts, bring it over with their exact types. The common accounts are here already, and the next step adds any that are missing."
              : 'Your accounts come over with their exact types, so every report reads the way it did.'
          }
        >
          <button type="button" className="secondary" onClick={() => setDialog('accounts')}>
            Import account list…
          </button>
        </MoveInStep>
        <MoveInStep
          n={3}
          title="Opening balances"
          done={Boolean(settings.opening_from_trial_balance)}
          skip={skip('opening', Boolean(settings.opening_from_trial_balance))}
          help={{ topic: 'trial', source: helpSource ?? 'other' }}
          detail={`A Trial Balance${asOf ? ` as of ${formatDate(asOf)}` : ' as of the day before your start date'} sets every account's balance at once: bank accounts, what customers owe you, what you owe, loans, and the year so far. Accounts you don't have are added.`}
        >
          <button type="button" className="secondary" onClick={() => setDialog('trial')}>
            Import Trial Balance…
          </button>
          {source === 'other' && (
            <button type="button" className="link-button" onClick={() => onSetup('add-account')}>
              No Trial Balance? Add each bank account with its balance
            </button>
          )}
        </MoveInStep>
        <MoveInStep
          n={4}
          optional
          title="The year so far, month by month"
          done={Boolean(settings.history_from)}
          skip={skip('months', Boolean(settings.history_from))}
          help={{ topic: 'months', source: helpSource ?? 'other' }}
          detail={`The Trial Balance brings the year so far as one total per account. A Profit and Loss by month${asOf ? ` through ${formatDate(asOf)}` : ''} splits it into months, without changing any totals.`}
        >
          <button type="button" className="secondary" onClick={() => setDialog('months')}>
            Import Profit and Loss by Month…
          </button>
        </MoveInStep>
        <MoveInStep
          n={5}
          title="Customers, vendors, and what's still open"
          done={step5Done}
          started={step5Started}
          skip={skip('contacts', step5Done, step5Started)}
          help={helpSource ? { topic: 'aging', source: helpSource } : undefined}
          detail="Your customer and vendor lists, then each invoice and bill still open on your start date, so the payments that come in later pay them off."
        >
          <div className="move-parts">
            <MovePartButton done={parts.customers} onClick={() => setDialog('customer')}>
              Customers
            </MovePartButton>
            <MovePartButton done={parts.vendors} onClick={() => setDialog('vendor')}>
              Vendors
            </MovePartButton>
            <MovePartButton done={parts.receivable} onClick={() => setDialog('receivable')}>
              Open invoices (A/R)
            </MovePartButton>
            <MovePartButton done={parts.payable} onClick={() => setDialog('payable')}>
              Open bills (A/P)
            </MovePartButton>
          </div>
        </MoveInStep>
        <MoveInStep
          n={6}
          optional
          title="Invoices and bills since your start date"
          done={settings.move_documents_done === '1'}
          skip={skip('documents', settings.move_documents_done === '1')}
          help={{ topic: 'documents', source: 'sheet' }}
          detail="A file with a row for each line of each invoice or bill, with due dates, quantities, rates, and taxed lines."
        >
          <button type="button" className="secondary" onClick={() => setDialog('documents')}>
            Import invoices or bills…
          </button>
        </MoveInStep>
        <MoveInStep
          n={7}
          title="Bank transactions since your start date"
          done={data.bankLines > 0}
          skip={skip('bank', data.bankLines > 0)}
          help={{ topic: 'bank', source: helpSource ?? 'bank' }}
          detail={`${start ? `From ${formatDate(start)} on; earlier lines are left out.` : 'From your start date on.'} A line put to Accounts Receivable or Accounts Payable pays that customer's or vendor's open invoices or bills.`}
        >
          <button type="button" className="secondary" onClick={() => onSetup('import')}>
            Import transactions…
          </button>
        </MoveInStep>
      </ol>

      {dialog === 'accounts' && <AccountListImport movingIn onClose={(r) => void closeDialog('accounts', r)} />}
      {dialog === 'trial' && <TrialBalanceImport defaultAsOf={asOf ?? ''} source={helpSource ?? 'other'} onClose={(r) => void closeDialog('trial', r)} />}
      {dialog === 'months' && <PlHistoryImport onClose={(r) => void closeDialog('months', r)} />}
      {dialog === 'journal' && <JournalCatchUpImport source={helpSource} onClose={(r) => void closeDialog('journal', r)} />}
      {dialog === 'documents' && <DocumentsImport onClose={(r) => void closeDialog('documents', r)} />}
      {(dialog === 'receivable' || dialog === 'payable') && (
        <OpenDocumentsImport side={dialog} asOf={asOf} source={helpSource} onClose={(r) => void closeDialog(dialog, r)} />
      )}
      {(dialog === 'customer' || dialog === 'vendor') && <ContactListImport role={dialog} onClose={(r) => void closeDialog(dialog, r)} />}
    </div>
  );
}

interface StartDateStepProps {
  start: string | null;
  today: string;
  gap: number;
  source: MoveSource;
  onSave: (date: string) => void;
  onJournal: () => void;
}

function StartDateStep({ start, today, gap, source, onSave, onJournal }: StartDateStepProps) {
  const showJournal = gap > 0 && source !== 'other';
  return (
    <>
      <p className="muted step-detail">
        The day you stop using your old app, usually today. Every report you bring over is run as of the day before.
      </p>
      <div className="step-actions">
        <label className="field inline-field">
          <span>Start date</span>
          <DateField value={start ?? ''} onChange={(e) => e.target.value && onSave(e.target.value)} />
        </label>
        {start !== today && (
          <button type="button" className="secondary" onClick={() => onSave(today)}>
            {`Start today, ${formatDate(today)}`}
          </button>
        )}
      </div>
      {gap > 0 && start && (
        <p className="gap-note">
          {`Your books start ${gap} day${gap === 1 ? '' : 's'} ago. Invoices, bills, and journal entries you've recorded in your old app since ${formatDate(start)} need to come over too (bank lines come in with your bank files). Or start today and run your reports as of ${formatDate(addDays(today, -1))}.`}
        </p>
      )}
      {showJournal && (
        <button type="button" className="secondary" onClick={onJournal}>
          Catch up from the Journal…
        </button>
      )}
      <details className="earlier-start">
        <summary>Starting earlier, like January 1?</summary>
        <ol>
          <li>Set the start date to the first day you want to keep.</li>
          <li>Run the account list, Trial Balance, and open invoices and bills as of the day before, and import them in steps 2, 3, and 5.</li>
          <li>Import your bank and card files from the start date on.</li>
          <li>
            {source === 'other'
              ? 'Enter the invoices, bills, and journal entries recorded since then by hand.'
              : "Catch up on everything else recorded since then: import your old app's Journal from the start date to today with the button above, shown once the start date is in the past."}
          </li>
        </ol>
      </details>
    </>
  );
}

export interface MoveInStepProps {
  n: number;
  optional?: boolean;
  done: boolean;
  started?: boolean;
  skip?: { skipped: boolean; toggle: () => void; markDone?: boolean };
  title: string;
  detail?: string;
  help?: { topic: string; source: string | null };
  children: ReactNode;
}

export function MoveInStep({ n, optional = false, done, started = false, skip, title, detail, help, children }: MoveInStepProps) {
  const [guide, setGuide] = useState(false);
  // A toggle that would open no steps isn't shown.
  const hasGuide = help !== undefined && exportSources(help.topic).length > 0;
  const finished = done || Boolean(skip?.skipped);
  const skipLabel = skip?.markDone ? (skip.skipped ? 'Marked done · Undo' : 'Mark done') : skip?.skipped ? 'Skipped · Undo' : 'Skip';
  const stateClass = finished ? 'finished' : started ? 'started' : '';
  return (
    <li className={`move-step ${stateClass}`} aria-label={title}>
      <span className="step-mark" aria-hidden="true">
        {finished ? '✓' : n}
      </span>
      <div className="step-body">
        <div className="step-heading">
          <h2>{title}</h2>
          {optional && <span className="muted step-optional">Optional</span>}
          {hasGuide && <ExportGuideToggle open={guide} onToggle={() => setGuide((g) => !g)} />}
          <span className="spacer" />
          {skip && n > 1 && (
            <button type="button" className="link-button step-skip" onClick={skip.toggle}>
              {skipLabel}
            </button>
          )}
        </div>
        {guide && hasGuide && <ExportGuide topic={help.topic} initial={help.source} />}
        {detail && <p className="muted step-detail">{detail}</p>}
        <div className="step-content">{children}</div>
      </div>
    </li>
  );
}

export function MovePartButton({ done, onClick, children }: { done: boolean; onClick: () => void; children: string }) {
  return (
    <button type="button" className={done ? 'secondary part-done' : 'secondary'} onClick={onClick}>
      {done ? `✓ ${children}` : `${children}…`}
    </button>
  );
}
