// Settings → Books: the fiscal year, the closing date and the cost reminder;
// the company file's protection; inventory tracking; and the books check.
import { useState } from 'react';
import { saveSetting, useInventoryOn, usePrefs, type CompanySettings } from '../companyData';
import { BooksCheckCard } from '../booksCheck';
import { useSyncStatus } from '../db';
import { MONTH_NAMES } from '../format';
import { openingStockId, StartingQuantitiesDialog, turnOnInventory } from '../inventory';
import { ProtectionSection } from '../protection';
import { errorText } from '../shell';
import { canCloseBooks } from '../sync';
import { DateField, HelpDot, Switch } from '../ui';
import { SettingsFormCard } from './SettingsFormCard';
import { COST_CHECK_CHOICES, inventoryOnPhrase, storedCostCheck } from './settingValues';
import { useStoredSettings } from './useStoredSettings';

export interface BooksSectionProps {
  onSaved: (phrase: string) => void;
  onOpenTransaction: (id: number) => void;
}

export function BooksSection({ onSaved, onOpenTransaction }: BooksSectionProps) {
  const settings = useStoredSettings();
  if (!settings) return <p className="muted">One moment…</p>;
  return (
    <>
      <BooksForm settings={settings} onSaved={onSaved} />
      <ProtectionSection />
      <InventoryCard stored={settings.inventory === '1'} onSaved={onSaved} />
      <BooksCheckCard onOpenTransaction={onOpenTransaction} />
    </>
  );
}

interface BooksFields {
  fiscalStartMonth: number;
  closingDate: string;
  costCheckMonths: string;
}

function BooksForm({ settings, onSaved }: { settings: CompanySettings; onSaved: (phrase: string) => void }) {
  const { prefs, update } = usePrefs();
  const status = useSyncStatus();
  const mayClose = canCloseBooks(status?.shared ? status.role : null);
  // Follows the inventory switch below it.
  const inventoryOn = useInventoryOn() ?? settings.inventory === '1';
  const [fields, setFields] = useState<BooksFields>(() => ({
    fiscalStartMonth: prefs.fiscalStartMonth,
    closingDate: settings.closing_date ?? '',
    costCheckMonths: storedCostCheck(settings.cost_check_months),
  }));
  const set = (change: Partial<BooksFields>) => setFields((f) => ({ ...f, ...change }));

  const submit = async () => {
    if (fields.fiscalStartMonth !== prefs.fiscalStartMonth) await update({ fiscalStartMonth: fields.fiscalStartMonth });
    await saveSetting('closing_date', fields.closingDate === '' ? null : fields.closingDate);
    await saveSetting('cost_check_months', fields.costCheckMonths);
    onSaved('book settings');
  };

  return (
    <SettingsFormCard title="Books" snapshot={JSON.stringify(fields)} loaded save={submit}>
      <label className="field">
        <span>Fiscal year starts in</span>
        <select value={fields.fiscalStartMonth} onChange={(e) => set({ fiscalStartMonth: Number(e.target.value) })}>
          {MONTH_NAMES.map((month, index) => (
            <option key={month} value={index + 1}>
              {index === 0 ? `${month} (calendar year)` : month}
            </option>
          ))}
        </select>
      </label>
      <p className="hint">Sets where "This fiscal year" starts in reports and budgets, and the year your books close.</p>
      <div className="field">
        <span id="closing-date-label">Close the books through</span>
        <div className="closing-date-row">
          <DateField
            aria-labelledby="closing-date-label"
            value={fields.closingDate}
            disabled={!mayClose}
            onChange={(e) => set({ closingDate: e.target.value })}
          />
          {fields.closingDate !== '' && mayClose && (
            <button type="button" className="link-button" onClick={() => set({ closingDate: '' })}>
              Remove closing date
            </button>
          )}
        </div>
      </div>
      <p className="hint">
        {mayClose
          ? 'Nothing dated on or before this date can be added, changed or deleted.'
          : 'Only the owner, an admin or the accountant can change the closing date.'}
      </p>
      {!inventoryOn && (
        <label className="field">
          <span>Remind me to check product costs</span>
          <select value={fields.costCheckMonths} onChange={(e) => set({ costCheckMonths: e.target.value })}>
            {COST_CHECK_CHOICES.map((choice) => (
              <option key={choice.value} value={choice.value}>
                {choice.label}
              </option>
            ))}
          </select>
        </label>
      )}
    </SettingsFormCard>
  );
}

function InventoryCard({ stored, onSaved }: { stored: boolean; onSaved: (phrase: string) => void }) {
  // The stored state until the user moves the switch.
  const [on, setOn] = useState(stored);
  const [busy, setBusy] = useState(false);
  const [starting, setStarting] = useState(false);

  const change = async (next: boolean) => {
    setOn(next);
    setBusy(true);
    try {
      if (next) {
        const added = await turnOnInventory();
        onSaved(inventoryOnPhrase(added));
        if ((await openingStockId()) === null) setStarting(true);
      } else {
        await saveSetting('inventory', null);
        onSaved('inventory tracking off');
      }
    } catch {
      // The switch keeps its new place; the next visit shows what is stored.
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="screen-card" aria-labelledby="inventory-card-title">
      <h3 id="inventory-card-title">
        Inventory &amp; stock tracking <HelpDot guide="inventory" section="turning-on" icon>About inventory tracking</HelpDot>
      </h3>
      <div className="check settings-switch-row">
        <Switch label="Track inventory" checked={on} disabled={busy} onChange={(next) => void change(next)} />
        <div>
          <span>Track inventory</span>
          <p className="hint settings-switch-hint">Keep count of what's on hand and what each sale cost.</p>
        </div>
      </div>
      {on && (
        <button type="button" className="link-button" onClick={() => setStarting(true)}>
          Starting quantities…
        </button>
      )}
      {starting && (
        <StartingQuantitiesDialog
          onClose={(message) => {
            setStarting(false);
            if (message) onSaved('starting quantities');
          }}
        />
      )}
    </section>
  );
}
