import { COMPUTER_WORD } from '../format';
import { maskedNumber } from './sensitiveInputs';

// A protected value that can't be opened on this computer: masked, and not
// editable until sensitive information is unlocked.
export function LockedValue({ value, label }: { value: string | null; label: string }) {
  return (
    <input
      className="locked-value"
      aria-label={label}
      disabled
      value={`${maskedNumber(value) || '••••'}  ·  Locked on this ${COMPUTER_WORD}`}
      title="Protected. Unlock sensitive information (the banner at the top) to see or change it."
    />
  );
}
