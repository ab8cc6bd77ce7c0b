import { useId, type ReactNode } from 'react';

interface FieldProps {
  label: string;
  // A note under the field (a rule, a link); kept out of the label so the
  // field's name stays just its label.
  hint?: ReactNode;
  children: (id: string, hintId: string | undefined) => ReactNode;
}

export function Field({ label, hint, children }: FieldProps) {
  const id = useId();
  const hintId = hint ? `${id}-hint` : undefined;
  return (
    <div className="field">
      <label htmlFor={id} className="field-label">
        {label}
      </label>
      {children(id, hintId)}
      {hint && (
        <div id={hintId} className="field-hint">
          {hint}
        </div>
      )}
    </div>
  );
}
