import { useState } from 'react';
import { AccountCard } from '../account';
import { BooksCheckCard } from '../booksCheck';
import { ProtectionSection } from '../protection';
import { PeopleSection } from '../sync';
import { guardNavigation, PinButton, Toast } from '../ui';
import { TrackingSection } from './TrackingSection';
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
}

// Settings: the sections built so far are Books (its check of the books and
// the company file's protection), Tracking and, of You, the Wendrosil
// account; the others say they aren't available yet.
export function SettingsPage({ section, onSection, onOpenTransaction }: SettingsPageProps) {
  const [toast, setToast] = useState<string | null>(null);
  const saved = (phrase: string) => setToast(`Saved ${phrase}.`);
  let panel;
  if (section === 'books')
    panel = (
      <>
        <BooksCheckCard onOpenTransaction={onOpenTransaction} />
        <ProtectionSection />
      </>
    );
  else if (section === 'tracking') panel = <TrackingSection onSaved={saved} />;
  else if (section === 'you') panel = <AccountCard />;
  else if (section === 'people') panel = <PeopleSection />;
  else panel = <p className="placeholder-line">This section isn't available yet.</p>;
  const current = SETTINGS_SECTION_LIST.find((s) => s.id === section);
  return (
    <div className="settings-page">
      <div className="page-header">
        <h1 className="page-title">Settings</h1>
        <PinButton />
      </div>
      {toast && <Toast message={toast} onDismiss={() => setToast(null)} />}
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
          <h2>{current?.label ?? 'Settings'}</h2>
          {panel}
        </div>
      </div>
    </div>
  );
}
