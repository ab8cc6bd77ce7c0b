// Settings → You: the person's own name, theme and account numbers (kept on
// this computer, in every company), the basis reports open on (the
// company's), the Wendrosil account, the coming-soon switches and the
// application's version with its update check.
import { useEffect, useRef, useState } from 'react';
import { AccountCard, isSignedIn } from '../account';
import { asTheme, usePrefs, useReadOnly, type Prefs, type Theme } from '../companyData';
import { COMPUTER_WORD, Switch } from '../ui';
import { SettingsFormCard } from './SettingsFormCard';
import { ComingSoonSlot } from './slots';
import { UpdateRow } from './UpdateRow';

const THEMES: readonly { value: Theme; label: string }[] = [
  { value: 'system', label: 'Match device' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];

// Shows a theme on the window without keeping it: the saved one comes back
// when the section is left.
function showTheme(theme: Theme): void {
  const root = document.documentElement;
  if (theme === 'system') delete root.dataset.theme;
  else root.dataset.theme = theme;
}

interface YouFields {
  name: string;
  theme: Theme;
  showAccountCodes: boolean;
  reportBasis: Prefs['reportBasis'];
}

export function YouSection({ onSaved }: { onSaved: (phrase: string) => void }) {
  const [signedIn, setSignedIn] = useState(false);
  useEffect(() => {
    let live = true;
    void isSignedIn().then((answer) => live && setSignedIn(answer));
    return () => {
      live = false;
    };
  }, []);
  return (
    <>
      <YouForm onSaved={onSaved} />
      <section className="screen-card settings-account">
        <AccountCard />
        <ComingSoonSlot signedIn={signedIn} />
      </section>
      <section className="screen-card" aria-labelledby="this-app-title">
        <h3 id="this-app-title">This app</h3>
        <UpdateRow />
      </section>
    </>
  );
}

function YouForm({ onSaved }: { onSaved: (phrase: string) => void }) {
  const { prefs, update } = usePrefs();
  const { readOnly } = useReadOnly();
  const [fields, setFields] = useState<YouFields>(() => ({
    name: prefs.yourName,
    theme: prefs.theme,
    showAccountCodes: prefs.showAccountCodes,
    reportBasis: prefs.reportBasis,
  }));
  const set = (change: Partial<YouFields>) => setFields((f) => ({ ...f, ...change }));

  // A name that arrives later (the sign-in fills it) fills a still-blank field.
  useEffect(() => {
    if (prefs.yourName !== '') setFields((f) => (f.name === '' ? { ...f, name: prefs.yourName } : f));
  }, [prefs.yourName]);

  // Leaving the section puts the saved theme back, dropping a preview.
  const savedTheme = useRef(prefs.theme);
  savedTheme.current = prefs.theme;
  useEffect(() => () => showTheme(savedTheme.current), []);

  const submit = async () => {
    await update({
      yourName: fields.name,
      showAccountCodes: fields.showAccountCodes,
      theme: fields.theme,
      ...(readOnly ? {} : { reportBasis: fields.reportBasis }),
    });
    onSaved('your settings');
  };

  return (
    <SettingsFormCard
      title="You"
      intro={`Your name, appearance and account numbers are just for you on this ${COMPUTER_WORD}; others using this company file keep their own.`}
      snapshot={JSON.stringify(fields)}
      loaded
      save={submit}
      alwaysWritable
      unconfirmed={!prefs.settingsConfirmed && !readOnly}
    >
      <label className="field">
        <span>Your name</span>
        <input placeholder="Shown at the top right and in the change history" value={fields.name} onChange={(e) => set({ name: e.target.value })} />
      </label>
      <fieldset className="settings-choices">
        <legend>Appearance</legend>
        {THEMES.map((theme) => (
          <label key={theme.value} className="check">
            <input
              type="radio"
              name="theme"
              checked={fields.theme === theme.value}
              onChange={() => {
                set({ theme: theme.value });
                showTheme(asTheme(theme.value));
              }}
            />
            {theme.label}
          </label>
        ))}
      </fieldset>
      <div className="check settings-switch-row">
        <Switch label="Account numbers" checked={fields.showAccountCodes} onChange={(showAccountCodes) => set({ showAccountCodes })} />
        <div>
          <span>Account numbers</span>
          <p className="hint settings-switch-hint">“6400 · Rent” instead of “Rent”.</p>
        </div>
      </div>
      <fieldset className="settings-choices" disabled={readOnly}>
        <legend>Open reports on</legend>
        <label className="check">
          <input type="radio" name="basis" checked={fields.reportBasis === 'accrual'} onChange={() => set({ reportBasis: 'accrual' })} />
          Accrual basis
        </label>
        <label className="check">
          <input type="radio" name="basis" checked={fields.reportBasis === 'cash'} onChange={() => set({ reportBasis: 'cash' })} />
          Cash basis
        </label>
        <p className="hint settings-switch-hint">This holds for the company, on every {COMPUTER_WORD}.</p>
      </fieldset>
    </SettingsFormCard>
  );
}
