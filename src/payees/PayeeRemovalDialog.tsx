import { useMemo, useState } from 'react';
import {
  duplicateNameLabels,
  loadPayees,
  mergePayees,
  payeeUsage,
  removePayee,
  ROLE_COLUMNS,
  setPayeeActive,
  type PayeeRole,
  type PayeeRow,
} from '../ledger';
import { errorText } from '../shell';
import { ComboBox, Dialog, useQuery, type ComboOption } from '../ui';

export interface PayeeRemovalDialogProps {
  payee: PayeeRow;
  role: PayeeRole | null;
  // removed is false only after "Make inactive".
  onClose: (message: string | null, removed: boolean) => void;
}

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

function andList(parts: string[]): string {
  if (parts.length <= 1) return parts.join('');
  return `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]}`;
}

const ROLE_WORDS: Readonly<Record<PayeeRole, string>> = { customer: 'customer', vendor: 'vendor', employee: 'employee' };

// Deletes a payee that isn't used, makes one that is inactive, takes one role
// away, or merges it into another.
export function PayeeRemovalDialog({ payee, role, onClose }: PayeeRemovalDialogProps) {
  const state = useQuery(async () => {
    const [usage, payees] = await Promise.all([payeeUsage(payee.id), loadPayees()]);
    return { usage, payees };
  }, [payee.id]);
  const [into, setInto] = useState<number | null>(null);
  const [confirmMerge, setConfirmMerge] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const noun = role ? ROLE_WORDS[role] : 'payee';

  const options = useMemo<ComboOption[]>(() => {
    if (!state.data) return [];
    const labels = duplicateNameLabels(state.data.payees);
    const others = state.data.payees.filter((p) => p.id !== payee.id);
    const withRole = role ? others.filter((p) => p[ROLE_COLUMNS[role]] === 1) : [];
    const rest = role ? others.filter((p) => p[ROLE_COLUMNS[role]] !== 1) : others;
    const groupName = role ? `${ROLE_WORDS[role].charAt(0).toUpperCase()}${ROLE_WORDS[role].slice(1)}s` : undefined;
    return [
      ...withRole.map((p) => ({ id: p.id, name: p.name, type: labels.get(p.id), group: groupName })),
      ...rest.map((p) => ({ id: p.id, name: p.name, type: labels.get(p.id), group: role ? 'Other payees' : undefined })),
    ];
  }, [state.data, payee.id, role]);

  const run = async (action: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await action();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const body = () => {
    if (state.status === 'loading') return <p className="muted">Checking where it's used…</p>;
    if (state.status === 'error') return <p className="form-error">{state.error}</p>;
    const { usage } = state.data;
    const parts = [
      usage.transactions > 0 ? counted(usage.transactions, 'transaction', 'transactions') : null,
      usage.rules > 0 ? counted(usage.rules, 'bank rule', 'bank rules') : null,
      usage.time > 0 ? counted(usage.time, 'time entry', 'time entries') : null,
    ].filter((p): p is string => p !== null);
    const used = parts.length > 0;
    const otherRoles = role
      ? (Object.keys(ROLE_COLUMNS) as PayeeRole[]).filter((r) => r !== role && payee[ROLE_COLUMNS[r]] === 1).map((r) => ROLE_WORDS[r])
      : [];
    const intoName = state.data.payees.find((p) => p.id === into)?.name ?? '';
    return (
      <>
        {used ? (
          <p>
            {`${payee.name} is on ${andList(parts)}, so it can't be deleted. `}
            {payee.is_active ? "Make it inactive to hide it from lists and suggestions; its history stays." : "It's already inactive."}
          </p>
        ) : otherRoles.length > 0 ? (
          <p>{`It isn't used anywhere. ${payee.name} is also a ${otherRoles.join(' and ')}, so this only removes it from your ${noun}s.`}</p>
        ) : (
          <p>It isn't used on any transactions or bank rules, so it can be deleted.</p>
        )}
        <div className="form-actions">
          {used && payee.is_active === 1 && (
            <button
              type="button"
              className="secondary"
              disabled={busy}
              onClick={() =>
                void run(async () => {
                  await setPayeeActive(payee.id, false);
                  onClose(`${payee.name} is now inactive.`, false);
                })
              }
            >
              Make inactive
            </button>
          )}
          {!used && (
            <button
              type="button"
              className="danger"
              disabled={busy}
              onClick={() =>
                void run(async () => {
                  const result = await removePayee(payee.id, role);
                  onClose(result === 'deleted' ? `Deleted ${payee.name}.` : `Removed ${payee.name} from your ${noun}s.`, true);
                })
              }
            >
              {otherRoles.length > 0 ? `Remove from ${noun}s` : 'Delete'}
            </button>
          )}
        </div>
        <h3>Or merge it into another</h3>
        <p className="muted">
          {`For duplicates: ${used ? `its ${andList(parts)} move` : 'it moves'} to the one you choose, which also picks up any details it's missing. Then ${payee.name} is removed.`}
        </p>
        <label className="field">
          <span>Merge into</span>
          <ComboBox
            options={options}
            selectedId={into}
            onSelect={(id) => {
              setInto(typeof id === 'number' ? id : null);
              setConfirmMerge(false);
            }}
            placeholder="Merge into…"
            ariaLabel="Merge into"
          />
        </label>
        <div className="form-actions">
          {confirmMerge ? (
            <button
              type="button"
              className="danger"
              disabled={busy || into === null}
              onClick={() =>
                void run(async () => {
                  const moved = await mergePayees(payee.id, into!);
                  const note = moved > 0 ? ` (${moved} ${moved === 1 ? 'transaction' : 'transactions'} moved)` : '';
                  onClose(`Merged ${payee.name} into ${intoName}${note}.`, true);
                })
              }
            >
              {`Merge into ${intoName} — can't be undone`}
            </button>
          ) : (
            <button type="button" className="secondary" disabled={into === null} onClick={() => setConfirmMerge(true)}>
              Merge…
            </button>
          )}
        </div>
      </>
    );
  };

  return (
    <Dialog open onClose={() => onClose(null, false)} className="dialog payee-removal-dialog" saved>
      <h2 className="dialog-title">{`Delete or merge ${payee.name}`}</h2>
      {body()}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="dialog-buttons">
        <button type="button" className="secondary" onClick={() => onClose(null, false)}>
          Close
        </button>
      </div>
    </Dialog>
  );
}
