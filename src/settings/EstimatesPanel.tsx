// Settings → Estimates: what they are called (which also names the sidebar
// entry and prefixes their numbers), when they expire, and their footer.
import { useState } from 'react';
import { saveSetting, type CompanySettings } from '../companyData';
import { ESTIMATE_NAMES } from '../sales';
import { SettingsFormCard } from './SettingsFormCard';
import { estimateChoiceLabel, estimateSettingChanges, isListedEstimateName, storedEstimateName, type EstimateFields } from './settingValues';
import { useStoredSettings } from './useStoredSettings';

export function EstimatesPanel({ onSaved }: { onSaved: (phrase: string) => void }) {
  const settings = useStoredSettings();
  if (!settings) return <p className="muted">One moment…</p>;
  return <EstimatesForm settings={settings} onSaved={onSaved} />;
}

function EstimatesForm({ settings, onSaved }: { settings: CompanySettings; onSaved: (phrase: string) => void }) {
  const [fields, setFields] = useState<EstimateFields>(() => ({
    name: storedEstimateName(settings.estimate_name),
    expiryDays: settings.estimate_expiry_days ?? '',
    footer: settings.estimate_footer ?? '',
  }));
  const set = (change: Partial<EstimateFields>) => setFields((f) => ({ ...f, ...change }));
  // A name stored outside the list stays a choice, so saving doesn't drop it.
  const names = isListedEstimateName(fields.name) ? [...ESTIMATE_NAMES] : [...ESTIMATE_NAMES, fields.name];

  const submit = async () => {
    const changes = estimateSettingChanges(fields);
    for (const [key, value] of changes) await saveSetting(key, value);
    onSaved(`${fields.name.toLowerCase()} settings`);
  };

  return (
    <SettingsFormCard
      title="Estimates"
      intro="Priced like invoices, but they don't change your books until one becomes an invoice."
      snapshot={JSON.stringify(fields)}
      loaded
      save={submit}
    >
      <div className="field-row">
        <label className="field narrow">
          <span>Call them</span>
          <select value={fields.name} onChange={(e) => set({ name: e.target.value })}>
            {names.map((name) => (
              <option key={name} value={name}>
                {estimateChoiceLabel(name)}
              </option>
            ))}
          </select>
        </label>
        <label className="field narrow">
          <span>Expire after (days)</span>
          <input type="number" min={1} placeholder="30" value={fields.expiryDays} onChange={(e) => set({ expiryDays: e.target.value })} />
        </label>
      </div>
      <label className="field">
        <span>{`${fields.name} footer`}</span>
        <textarea rows={2} placeholder="e.g. Prices good for 30 days." value={fields.footer} onChange={(e) => set({ footer: e.target.value })} />
      </label>
    </SettingsFormCard>
  );
}
