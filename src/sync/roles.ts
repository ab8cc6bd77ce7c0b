// The roles a person can have in a shared company, and what each may do. A
// missing role means the company isn't shared: nobody's limited then.

export interface RoleChoice {
  role: string;
  label: string;
  description: string;
}

// The order of every role picker. The owner isn't here: nobody is made owner.
export const ROLE_CHOICES: readonly RoleChoice[] = [
  { role: 'admin', label: 'Admin', description: 'Everything, including adding and removing people.' },
  {
    role: 'bookkeeper',
    label: 'Bookkeeper',
    description: 'Day-to-day work: sales, purchases, banking, payroll. Not the closing date, protected numbers or people.',
  },
  { role: 'accountant', label: 'Accountant', description: 'Everything a bookkeeper can, plus closing periods.' },
  { role: 'view_only', label: 'View only', description: "Reports and records. Can't change anything." },
];

export function roleLabel(role: string): string {
  if (role === 'owner') return 'Owner';
  return ROLE_CHOICES.find((choice) => choice.role === role)?.label ?? role;
}

type Role = string | null | undefined;

export const isManager = (role: Role): boolean => role === 'owner' || role === 'admin';

export const mayClosePeriods = (role: Role): boolean => !role || isManager(role) || role === 'accountant';

export const mayChangeProtected = (role: Role): boolean => !role || isManager(role);

// The closing date follows who may close periods.
export const canCloseBooks = mayClosePeriods;
