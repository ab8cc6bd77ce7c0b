// Settings → Invoices & statements: the logo and its printed size, whether
// the company's name prints beside it, the e-mail signature and the footers.
import { useRef, useState } from 'react';
import { LOGO_SIZE_MAX, LOGO_SIZE_MIN, logoHeight, logoImageUrl, saveSetting, useCompany, type CompanySettings } from '../companyData';
import { errorText } from '../shell';
import { Switch } from '../ui';
import { LOGO_FILE_TYPES, readLogoImage } from './logoImage';
import { SettingsFormCard } from './SettingsFormCard';
import { invoiceSettingChanges, logoSizeReadout, type InvoiceFields } from './settingValues';
import { useStoredSettings } from './useStoredSettings';

export function InvoicesPanel({ onSaved }: { onSaved: (phrase: string) => void }) {
  const settings = useStoredSettings();
  if (!settings) return <p className="muted">One moment…</p>;
  return <InvoicesForm settings={settings} onSaved={onSaved} />;
}

function InvoicesForm({ settings, onSaved }: { settings: CompanySettings; onSaved: (phrase: string) => void }) {
  const { company } = useCompany();
  const [fields, setFields] = useState<InvoiceFields>(() => ({
    // A stored value that isn't an image the page may show counts as no logo.
    logo: logoImageUrl(settings.invoice_logo),
    logoSize: logoHeight(settings.invoice_logo_size),
    showName: settings.invoice_show_name !== '0',
    emailSignature: settings.email_signature ?? '',
    invoiceFooter: settings.invoice_footer ?? '',
    statementFooter: settings.statement_footer ?? '',
  }));
  const set = (change: Partial<InvoiceFields>) => setFields((f) => ({ ...f, ...change }));

  const submit = async () => {
    for (const [key, value] of invoiceSettingChanges(fields)) await saveSetting(key, value);
    onSaved('invoice settings');
  };

  return (
    <SettingsFormCard title="Invoices & statements" snapshot={JSON.stringify(fields)} loaded save={submit}>
      <LogoField logo={fields.logo} size={fields.logoSize} onLogo={(logo) => set({ logo })} onSize={(logoSize) => set({ logoSize })} />
      <div className="check settings-switch-row">
        <Switch label="Company name on invoices" checked={fields.showName} onChange={(showName) => set({ showName })} />
        <div>
          <span>Company name on invoices</span>
          <p className="hint settings-switch-hint">Turn off if your logo already shows the name.</p>
        </div>
      </div>
      <label className="field">
        <span>Email signature</span>
        <textarea
          rows={3}
          placeholder={`Thank you for your business!\n${company.name}`}
          value={fields.emailSignature}
          onChange={(e) => set({ emailSignature: e.target.value })}
        />
      </label>
      <label className="field">
        <span>Invoice footer</span>
        <textarea rows={2} value={fields.invoiceFooter} onChange={(e) => set({ invoiceFooter: e.target.value })} />
      </label>
      <label className="field">
        <span>Statement footer</span>
        <textarea rows={2} value={fields.statementFooter} onChange={(e) => set({ statementFooter: e.target.value })} />
      </label>
    </SettingsFormCard>
  );
}

interface LogoFieldProps {
  logo: string | null;
  size: number;
  onLogo: (logo: string | null) => void;
  onSize: (size: number) => void;
}

function LogoField({ logo, size, onLogo, onSize }: LogoFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  const [error, setError] = useState<string | null>(null);
  const [natural, setNatural] = useState<{ width: number; height: number } | null>(null);

  const choose = async (file: File | undefined) => {
    if (!file) return;
    setError(null);
    try {
      setNatural(null);
      onLogo(await readLogoImage(file));
    } catch (e) {
      setError(errorText(e));
    }
  };

  return (
    <div className="field logo-field">
      <span>Logo</span>
      <input
        ref={input}
        type="file"
        accept={LOGO_FILE_TYPES}
        hidden
        aria-label="Logo file"
        onChange={(e) => {
          void choose(e.target.files?.[0]);
          e.target.value = '';
        }}
      />
      {logo ? (
        <>
          <div className="logo-choice">
            <img className="logo-thumb" src={logo} alt="Your logo" />
            <button type="button" className="secondary" onClick={() => input.current?.click()}>
              Change…
            </button>
            <button
              type="button"
              className="secondary"
              onClick={() => {
                setNatural(null);
                onLogo(null);
              }}
            >
              Remove
            </button>
          </div>
          <label className="field logo-size">
            <span>Size on invoices</span>
            <div className="logo-size-row">
              <input
                type="range"
                min={LOGO_SIZE_MIN}
                max={LOGO_SIZE_MAX}
                step={5}
                value={size}
                aria-label="Size on invoices"
                onChange={(e) => onSize(Number(e.target.value))}
              />
              <span className="muted logo-size-readout">{logoSizeReadout(size, natural)}</span>
            </div>
          </label>
          <div className="logo-preview">
            <img
              src={logo}
              alt="Your logo at its printed size"
              style={{ height: size }}
              onLoad={(e) => setNatural({ width: e.currentTarget.naturalWidth, height: e.currentTarget.naturalHeight })}
            />
          </div>
        </>
      ) : (
        <div className="logo-choice">
          <button type="button" className="secondary" onClick={() => input.current?.click()}>
            Choose image…
          </button>
        </div>
      )}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
