import { COMPUTER_WORD } from '../format';
import { maskedNumber } from './sensitiveInputs';

// Shown in place of the input of a value that is still protected because
// its key isn't on this computer: it can be neither seen nor changed, and
// saving the form keeps it as it is.
export function LockedValueInput({ value, label }: { value: string | null; label: string }) {
  return (
    <input
      className="locked-input"
      aria-label={label}
      disabled
      value={`${maskedNumber(value) || '••••'}  ·  Locked on this ${COMPUTER_WORD}`}
      title="Protected. Unlock sensitive information (the banner at the top) to see or change it."
    />
  );
}
