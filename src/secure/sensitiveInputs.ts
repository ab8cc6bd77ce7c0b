// Showing and checking bank and Social Security numbers: masked to their
// last four characters, routing numbers by their checksum.

function compact(value: string | null | undefined): string {
  return (value ?? '').replace(/[\s-]/g, '');
}

// "••" and the last four characters; for a protected value, its hint.
export function maskedNumber(value: string | null | undefined): string {
  const text = value && value.startsWith('enc1:') ? value.slice(value.lastIndexOf(':') + 1) : compact(value);
  return text === '' ? '' : `••${text.slice(-4)}`;
}

// Nine digits whose weighted sum (3, 7, 1, repeating) is a multiple of 10.
export function isValidRoutingNumber(value: string | null | undefined): boolean {
  const digits = (value ?? '').replace(/\D/g, '');
  if (digits.length !== 9) return false;
  const d = [...digits].map(Number);
  const sum = 3 * (d[0] + d[3] + d[6]) + 7 * (d[1] + d[4] + d[7]) + (d[2] + d[5] + d[8]);
  return sum % 10 === 0;
}

export function isValidAccountNumber(value: string | null | undefined): boolean {
  return /^\d{4,17}$/.test(compact(value));
}

export function bankAccountProblem(routing: string | null | undefined, account: string | null | undefined): string | null {
  const r = (routing ?? '').trim();
  const a = (account ?? '').trim();
  if (r === '' && a === '') return null;
  if (r === '' || a === '') return 'Enter both the routing number and the account number, or neither.';
  if (!isValidRoutingNumber(r)) return "That routing number isn't valid. It's the 9 digits at the bottom left of a check.";
  if (!isValidAccountNumber(a)) return 'A bank account number is 4 to 17 digits.';
  return null;
}
