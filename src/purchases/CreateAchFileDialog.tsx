import { useEffect, useState } from 'react';
import { useCompany } from '../companyData';
import { formatDate, formatMoney, today } from '../format';
import { loadAccounts } from '../ledger';
import { isEncryptedValue, LockedValueInput, MaskedInput, maskedNumber } from '../secure';
import { errorText } from '../shell';
import { ConfirmDialog, DateField, Dialog, useQuery, withMember } from '../ui';
import { achBatches, achWaiting, loadAchSettings, type AchBatchRow, type AchSettings, type AchWaitingRow } from './ach';
import {
  achAccountLabel,
  achAccountsOffered,
  achBatchSummary,
  achBatchWarning,
  achSettingsSummary,
  defaultAchSettings,
  includableIds,
  isIncludable,
  makeAchFile,
  paymentCount,
  saveAchFileAgain,
  undoAchFile,
} from './achDialog';
import { DEFAULT_ACH_DESCRIPTION, nextWeekday } from './achFile';

async function loadAch() {
  const [waiting, batches, accounts] = await Promise.all([achWaiting(), achBatches(), loadAccounts()]);
  return { waiting, batches, accounts };
}

const SETTINGS_FIELDS: { key: keyof AchSettings; label: string; hint?: string; example: string }[] = [
  { key: 'bankName', label: 'Bank name', example: 'e.g. First National' },
  { key: 'bankRouting', label: 'Bank routing number', hint: "Your bank's, 9 digits", example: 'e.g. 011000015' },
  { key: 'companyId', label: 'Company ID', hint: 'From your bank; usually 1 followed by your EIN', example: 'e.g. 1234567890' },
  { key: 'immediateOrigin', label: 'Immediate origin', hint: 'From your bank; blank = same as Company ID', example: 'e.g. 1234567890' },
  { key: 'companyName', label: 'Company name on payments', hint: 'Vendors see it; 16 characters', example: 'e.g. ACME LLC' },
];

// "Create ACH file": the payments waiting for a file, the bank's settings of
// the account they leave from, the file itself, and the files made before.
export function CreateAchFileDialog({ onClose }: { onClose: (message: string | null) => void }) {
  const { company } = useCompany();
  const [reload, setReload] = useState(0);
  const state = useQuery(loadAch, [reload]);
  const [accountId, setAccountId] = useState<number | null>(null);
  const [settings, setSettings] = useState<AchSettings | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [selected, setSelected] = useState<Set<number>>(new Set());
  const [effectiveDate, setEffectiveDate] = useState(nextWeekday(today()));
  const [description, setDescription] = useState(DEFAULT_ACH_DESCRIPTION);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState<string | null>(null);
  const [undoing, setUndoing] = useState<AchBatchRow | null>(null);
  const data = state.status === 'ok' ? state.data : null;
  const { offered, chosen } = data ? achAccountsOffered(data.accounts, data.waiting, data.batches) : { offered: [], chosen: null };

  const choose = async (id: number, waiting: AchWaitingRow[]) => {
    setAccountId(id);
    setSelected(new Set(includableIds(waiting, id)));
    const account = offered.find((a) => a.id === id) ?? data?.accounts.find((a) => a.id === id);
    const saved = await loadAchSettings(id).catch(() => null);
    setSettings(saved ?? (account ? defaultAchSettings(account, company.name) : null));
    setSettingsOpen(saved === null);
  };
  useEffect(() => {
    if (data && chosen !== null && (accountId === null || !offered.some((a) => a.id === accountId))) void choose(chosen, data.waiting);
    else if (data && accountId !== null) setSelected(new Set(includableIds(data.waiting, accountId)));
    // Once per load of the lists.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data]);

  const rows = data ? data.waiting.filter((w) => w.account_id === accountId) : [];
  const chosenRows = rows.filter((r) => selected.has(r.payment_id));
  const total = chosenRows.reduce((sum, r) => sum + r.amount, 0);

  const save = async () => {
    if (!settings || accountId === null) return;
    setBusy(true);
    setError(null);
    try {
      const message = await makeAchFile({ accountId, companyName: company.name, settings, description, effectiveDate, createdAt: new Date(), rows: chosenRows });
      if (message) {
        setDone(message);
        setReload((n) => n + 1);
      }
    } catch (e) {
      setError(errorText(e));
      if ((e as { openSettings?: boolean }).openSettings) setSettingsOpen(true);
    } finally {
      setBusy(false);
    }
  };

  const runOnBatch = async (job: () => Promise<string | null>) => {
    setError(null);
    try {
      const message = await job();
      if (message) setDone(message);
      setReload((n) => n + 1);
    } catch (e) {
      setError(errorText(e));
    }
  };

  let body;
  if (!data) body = <p className="muted">{state.status === 'error' ? state.error : 'Loading…'}</p>;
  else if (offered.length === 0)
    body = (
      <p>
        No payments are waiting. To pay a vendor by ACH, choose <strong>Pay by: ACH</strong> on Pay bills; the vendor needs bank info (Edit vendor → Bank info for ACH payments).
        The payments then wait here for a file to upload to your bank.
      </p>
    );
  else
    body = (
      <>
        <div className="field-row">
          <label className="field">
            <span>Pay from</span>
            <select value={accountId ?? ''} onChange={(e) => void choose(Number(e.target.value), data.waiting)}>
              {offered.map((a) => (
                <option key={a.id} value={a.id}>
                  {achAccountLabel(a)}
                </option>
              ))}
            </select>
          </label>
          <label className="field narrow">
            <span>Money arrives on</span>
            <DateField value={effectiveDate} min={today()} onChange={(e) => setEffectiveDate(e.target.value)} />
          </label>
          <label className="field narrow">
            <span>Description vendors see</span>
            <input value={description} maxLength={10} onChange={(e) => setDescription(e.target.value)} />
          </label>
        </div>
        {settings && settingsOpen && <SettingsForm settings={settings} onChange={setSettings} />}
        {settings && !settingsOpen && (
          <p className="muted">
            {achSettingsSummary(settings)}{' '}
            <button type="button" className="link-button" onClick={() => setSettingsOpen(true)}>
              Change
            </button>
          </p>
        )}
        {rows.length === 0 ? (
          <p>No payments from this account are waiting.</p>
        ) : (
          <table className="data-table">
            <thead>
              <tr>
                <th aria-label="Include" />
                <th>Paid</th>
                <th>Vendor</th>
                <th>Bills</th>
                <th>To account</th>
                <th className="num">Amount</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => {
                const ok = isIncludable(row);
                return (
                  <tr key={row.payment_id} className={ok ? undefined : 'inactive'}>
                    <td>
                      <input
                        type="checkbox"
                        aria-label={`Include ${row.vendor ?? ''}`}
                        disabled={!ok}
                        checked={selected.has(row.payment_id)}
                        onChange={(e) => setSelected(withMember(selected, row.payment_id, e.target.checked))}
                      />
                    </td>
                    <td>{formatDate(row.date)}</td>
                    <td>{row.vendor ?? ''}</td>
                    <td>{row.bills ?? ''}</td>
                    <td>{ok ? `${row.bank_type === 'savings' ? 'Savings' : 'Checking'} ${maskedNumber(row.bank_account ?? '')}` : 'No bank info on the vendor'}</td>
                    <td className="num">{formatMoney(row.amount)}</td>
                  </tr>
                );
              })}
            </tbody>
            <tfoot>
              <tr>
                <td colSpan={5}>{paymentCount(chosenRows.length)}</td>
                <td className="num">{formatMoney(total)}</td>
              </tr>
            </tfoot>
          </table>
        )}
        <p className="muted">
          Check the total against your bank's ACH limit. Your books already show these payments; making the file doesn't change them, and your bank statement line
          matches them when the money leaves.
        </p>
        {data.batches.length > 0 && (
          <details>
            <summary>{`Earlier files (${data.batches.length})`}</summary>
            <table className="data-table">
              <tbody>
                {data.batches.map((batch) => (
                  <tr key={batch.id}>
                    <td>{formatDate(batch.created_at.slice(0, 10))}</td>
                    <td>{batch.account_name}</td>
                    <td>
                      {achBatchSummary(batch)}
                      {achBatchWarning(batch) && <small className="form-error">{achBatchWarning(batch)}</small>}
                    </td>
                    <td className="num">{formatMoney(batch.total)}</td>
                    <td>
                      <button type="button" className="link-button" onClick={() => void runOnBatch(() => saveAchFileAgain(batch))}>
                        Save again
                      </button>{' '}
                      <button type="button" className="link-button" onClick={() => setUndoing(batch)}>
                        Undo
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </details>
        )}
      </>
    );

  return (
    <Dialog open onClose={() => !busy && onClose(done)} className="dialog ach-dialog" saved>
      <h2 className="dialog-title">Create ACH file</h2>
      <div className="dialog-body">
        {done && <p role="status">{done}</p>}
        {body}
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" disabled={busy} onClick={() => onClose(done)}>
          {done ? 'Done' : 'Cancel'}
        </button>
        {offered.length > 0 && (
          <button type="button" className="primary" disabled={busy || chosenRows.length === 0} onClick={() => void save()}>
            {busy ? 'Saving…' : `Save file for ${paymentCount(chosenRows.length)}`}
          </button>
        )}
      </div>
      <ConfirmDialog
        open={undoing !== null}
        danger
        title="Undo this ACH file?"
        confirmLabel="Undo file"
        body={
          <p>
            Only if you did <em>not</em> upload it to your bank. Its payments go back to waiting, so the next file would include them; uploading both would pay those
            vendors twice.
          </p>
        }
        onConfirm={() => {
          const batch = undoing!;
          setUndoing(null);
          void runOnBatch(() => undoAchFile(batch.id));
        }}
        onCancel={() => setUndoing(null)}
      />
    </Dialog>
  );
}

function SettingsForm({ settings, onChange }: { settings: AchSettings; onChange: (settings: AchSettings) => void }) {
  return (
    <section className="ach-settings" aria-label="Your bank's ACH settings for this account">
      <h3>Your bank's ACH settings for this account</h3>
      <p className="muted">
        Enter these once for each account you pay from; they're saved with the company file for everyone who uses it. They come from your bank's ACH setup for business
        banking (sometimes called ACH origination or Payments). If you don't have them, ask your bank's treasury or business banking team for the Company ID, the
        Immediate origin, and whether files should be balanced. Many banks also show them on the ACH upload page or in their file specifications.
      </p>
      {SETTINGS_FIELDS.map((field) => (
        <div key={field.key} className="field">
          <label>
            <span>{field.label}</span>
            <input value={String(settings[field.key] ?? '')} placeholder={field.example} onChange={(e) => onChange({ ...settings, [field.key]: e.target.value })} />
          </label>
          {field.hint && <small className="muted">{field.hint}</small>}
        </div>
      ))}
      <label className="check-field">
        <input type="checkbox" checked={settings.balanced} onChange={(e) => onChange({ ...settings, balanced: e.target.checked })} />
        <span>
          My bank wants a balanced file <span className="muted">(adds one withdrawal from this account for each batch's total; leave off unless your bank asks)</span>
        </span>
      </label>
      {settings.balanced && (
        <div className="field-row">
          <label className="field">
            <span>This account's full number</span>
            {isEncryptedValue(settings.offsetAccount) ? (
              <LockedValueInput value={settings.offsetAccount} label="This account's full number" />
            ) : (
              <MaskedInput inputMode="numeric" value={settings.offsetAccount} onChange={(e) => onChange({ ...settings, offsetAccount: e.target.value })} />
            )}
            <small className="muted">Only used for the balancing withdrawal</small>
          </label>
          <label className="field narrow">
            <span>Type</span>
            <select value={settings.offsetType} onChange={(e) => onChange({ ...settings, offsetType: e.target.value === 'savings' ? 'savings' : 'checking' })}>
              <option value="checking">Checking</option>
              <option value="savings">Savings</option>
            </select>
          </label>
        </div>
      )}
    </section>
  );
}
