// The kinds of pay an employee's pay items have.

export type PayKind = 'hourly' | 'overtime' | 'salary' | 'bonus' | 'commission' | 'reimbursement' | 'other';
export type RateBasis = 'hour' | 'year' | 'paycheck';

export interface PayType {
  kind: PayKind;
  label: string;
  defaultName: string;
  per: RateBasis;
  taxedByDefault: boolean;
}

export const PAY_TYPES: readonly PayType[] = [
  { kind: 'hourly', label: 'Hourly', defaultName: 'Regular', per: 'hour', taxedByDefault: true },
  { kind: 'overtime', label: 'Overtime', defaultName: 'Overtime', per: 'hour', taxedByDefault: true },
  { kind: 'salary', label: 'Salary', defaultName: 'Salary', per: 'year', taxedByDefault: true },
  { kind: 'bonus', label: 'Bonus', defaultName: 'Bonus', per: 'paycheck', taxedByDefault: true },
  { kind: 'commission', label: 'Commission', defaultName: 'Commission', per: 'paycheck', taxedByDefault: true },
  { kind: 'reimbursement', label: 'Reimbursement', defaultName: 'Reimbursement', per: 'paycheck', taxedByDefault: false },
  { kind: 'other', label: 'Other', defaultName: 'Other pay', per: 'paycheck', taxedByDefault: true },
];

// The name a new pay item of each kind gets (the contact import gives an
// employee's first pay item this name too).
export const payItemDefaultNames: Readonly<Record<PayKind, string>> = Object.freeze(
  Object.fromEntries(PAY_TYPES.map((t) => [t.kind, t.defaultName])) as Record<PayKind, string>,
);

export function isPayKind(value: unknown): value is PayKind {
  return PAY_TYPES.some((t) => t.kind === value);
}

export function payTypeOf(kind: string): PayType {
  return PAY_TYPES.find((t) => t.kind === kind) ?? PAY_TYPES[PAY_TYPES.length - 1];
}
