import { useCallback, useState } from 'react';
import { guardNavigation, PinButton, Toast } from '../ui';
import { BooksSection } from './BooksSection';
import { CompanyFileSection } from './CompanyFileSection';
import { CompanyPanel } from './CompanyPanel';
import { EstimatesPanel } from './EstimatesPanel';
import { InvoicesPanel } from './InvoicesPanel';
import { PaymentsPanel } from './PaymentsPanel';
import { PeopleSlot } from './slots';
import { TrackingSection } from './TrackingSection';
import { YouSection } from './YouSection';
import '../ui/screens.css';
import './settings.css';

export const SETTINGS_SECTION_LIST: readonly { id: string; label: string; hint: string }[] = [
  { id: 'company', label: 'Company', hint: 'Name, address, email, phone' },
  { id: 'invoices', label: 'Invoices & statements', hint: 'Logo, email signature, footers' },
  { id: 'estimates', label: 'Estimates', hint: 'What to call them, expiry, footer' },
  { id: 'payments', label: 'Online payments', hint: 'Stripe, Pay now links' },
  { id: 'books', label: 'Books', hint: 'Fiscal year, closing date, cost reminders' },
  { id: 'tracking', label: 'Tracking', hint: 'Locations, departments, classes' },
  { id: 'people', label: 'People', hint: 'Who can open these books' },
  { id: 'you', label: 'You', hint: 'Your name, appearance, reports' },
  { id: 'file', label: 'Company file', hint: 'Backups, bringing data over' },
];

export interface SettingsPageProps {
  section: string;
  onSection: (section: string) => void;
  onOpenTransaction: (id: number) => void;
  onOpenCompanyFile: () => void;
  onOpenMoveIn: () => void;
}

const HEADED_BY_CARDS: ReadonlySet<string> = new Set(['company', 'invoices', 'estimates', 'payments', 'books', 'people', 'you', 'file']);

const isSection = (id: string) => SETTINGS_SECTION_LIST.some((s) => s.id === id);

// Settings: a list of sections and the chosen one's panel. Each panel reads
// what it shows when it mounts (switching sections unmounts the last one)
// and reports a save with one toast, "Saved " and its phrase.
export function SettingsPage({ section: asked, onSection, onOpenTransaction, onOpenCompanyFile, onOpenMoveIn }: SettingsPageProps) {
  const section = isSection(asked) ? asked : 'company';
  const [toast, setToast] = useState<{ message: string; id: number } | null>(null);
  const saved = useCallback((phrase: string) => setToast((t) => ({ message: `Saved ${phrase}.`, id: (t?.id ?? 0) + 1 })), []);

  let panel;
  if (section === 'company') panel = <CompanyPanel onSaved={saved} />;
  else if (section === 'invoices') panel = <InvoicesPanel onSaved={saved} />;
  else if (section === 'estimates') panel = <EstimatesPanel onSaved={saved} />;
  else if (section === 'payments') panel = <PaymentsPanel onSaved={saved} />;
  else if (section === 'books') panel = <BooksSection onSaved={saved} onOpenTransaction={onOpenTransaction} />;
  else if (section === 'tracking') panel = <TrackingSection onSaved={saved} />;
  else if (section === 'people') panel = <PeopleSlot />;
  else if (section === 'you') panel = <YouSection onSaved={saved} />;
  else panel = <CompanyFileSection onOpenCompanyFile={onOpenCompanyFile} onOpenMoveIn={onOpenMoveIn} />;
  const current = SETTINGS_SECTION_LIST.find((s) => s.id === section);
  return (
    <div className="settings-page">
      <div className="page-header">
        <h1 className="page-title">Settings</h1>
        <PinButton />
      </div>
      {toast && <Toast key={toast.id} message={toast.message} onDismiss={() => setToast(null)} />}
      <div className="settings-layout">
        <nav aria-label="Settings sections" className="settings-sections">
          {SETTINGS_SECTION_LIST.map((s) => (
            <button
              key={s.id}
              type="button"
              className={s.id === section ? 'settings-section active' : 'settings-section'}
              aria-current={s.id === section ? 'page' : undefined}
              onClick={() => guardNavigation(() => onSection(s.id))}
            >
              <span>{s.label}</span>
              <span className="muted">{s.hint}</span>
            </button>
          ))}
        </nav>
        <div className="settings-panel">
          {/* The forms and cards carry their own headings. */}
          {current && !HEADED_BY_CARDS.has(current.id) && <h2>{current.label}</h2>}
          <div key={section}>{panel}</div>
        </div>
      </div>
    </div>
  );
}
