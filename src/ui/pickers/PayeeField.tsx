import { useMemo } from 'react';
import { duplicateNameLabels, findPayeeByName, type PayeeRow } from '../../ledger';
import { ComboBox, type ComboOption } from './ComboBox';

export interface PayeeFieldProps {
  payees: readonly PayeeRow[];
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  autoFocus?: boolean;
  ariaLabel?: string;
}

// The payee of a transaction form, by name: an existing payee, or a new name
// that the form adds when it saves.
export function PayeeField({ payees, value, onChange, placeholder = 'Who was this?', autoFocus, ariaLabel = 'Payee' }: PayeeFieldProps) {
  const current = findPayeeByName(payees, value);
  const options = useMemo<ComboOption[]>(() => {
    const labels = duplicateNameLabels(payees);
    return payees
      .filter((p) => p.is_active === 1 || p.id === current?.id)
      .map((p) => ({ id: p.id, name: p.name, type: labels.get(p.id) }));
  }, [payees, current?.id]);
  const isNew = value.trim() !== '' && !current;
  return (
    <>
      <ComboBox
        options={options}
        selectedId={current?.id ?? null}
        selectedName={value}
        onSelect={(id) => onChange(payees.find((p) => p.id === id)?.name ?? '')}
        onCreate={(name) => onChange(name)}
        createOnBlur
        createLabel="Add new payee"
        placeholder={placeholder}
        autoFocus={autoFocus}
        ariaLabel={ariaLabel}
      />
      {isNew && <span className="hint">New payee: will be added when you save</span>}
    </>
  );
}
