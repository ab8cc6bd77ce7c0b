import { useState } from 'react';
import { TERMS_PRESETS } from '../sales';

export interface TermsSelectProps {
  value: number | null;
  onChange: (days: number | null) => void;
}

// Payment terms: the standard ones, or a custom number of days.
export function TermsSelect({ value, onChange }: TermsSelectProps) {
  const standard = value === null || TERMS_PRESETS.some((t) => t.days === value);
  const [custom, setCustom] = useState(!standard);
  const [typed, setTyped] = useState(value !== null && !standard ? String(value) : '');
  const showCustom = custom || !standard;
  return (
    <span className="terms-select">
      <select
        aria-label="Payment terms"
        value={showCustom ? 'custom' : value === null ? '' : String(value)}
        onChange={(e) => {
          if (e.target.value === 'custom') {
            setCustom(true);
            setTyped(value === null ? '' : String(value));
            return;
          }
          setCustom(false);
          onChange(e.target.value === '' ? null : Number(e.target.value));
        }}
      >
        {value === null && !showCustom && <option value="">—</option>}
        {TERMS_PRESETS.map((t) => (
          <option key={t.days} value={t.days}>
            {t.label}
          </option>
        ))}
        <option value="custom">Custom…</option>
      </select>
      {showCustom && (
        <span className="terms-custom">
          {' Net '}
          <input
            type="number"
            min={0}
            max={3650}
            aria-label="Days until due"
            value={typed}
            onChange={(e) => {
              setTyped(e.target.value);
              const days = Number(e.target.value);
              if (e.target.value.trim() !== '' && Number.isInteger(days) && days >= 0) onChange(days);
            }}
          />
          {' days'}
        </span>
      )}
    </span>
  );
}
