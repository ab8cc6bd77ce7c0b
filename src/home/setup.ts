// The set-up checklist of a new company: what the company file shows is
// done (one query, which the moving-in wizard reads too), and the steps with
// their done, skipped and next marks, worked out from it and the settings.
import { selectRows } from '../db';
import type { CompanySettings } from '../companyData';

export interface SetupProgress {
  company_name: string;
  has_address: number;
  bank_accounts: number;
  imported: number;
  to_review: number;
  contacts: number;
}

const NOTHING_YET: SetupProgress = { company_name: '', has_address: 0, bank_accounts: 0, imported: 0, to_review: 0, contacts: 0 };

// Bank and card accounts count once they have an institution, a last-four
// number or any line: the starter chart's empty ones don't.
export async function setupProgress(): Promise<SetupProgress> {
  const rows = await selectRows<SetupProgress>(
    `SELECT c.name AS company_name,
            (TRIM(COALESCE(c.address, '')) <> '') AS has_address,
            (SELECT COUNT(*) FROM accounts a
              WHERE a.subtype IN ('bank', 'credit_card')
                AND (TRIM(COALESCE(a.institution, '')) <> '' OR TRIM(COALESCE(a.account_last4, '')) <> ''
                     OR EXISTS (SELECT 1 FROM splits s WHERE s.account_id = a.id))) AS bank_accounts,
            (SELECT COUNT(*) FROM bank_lines) AS imported,
            (SELECT COUNT(*) FROM bank_lines WHERE status = 'new') AS to_review,
            (SELECT COUNT(*) FROM payees WHERE is_customer = 1 OR is_vendor = 1) AS contacts
       FROM company c WHERE c.id = 1`,
  );
  return rows[0] ?? NOTHING_YET;
}

export type SetupTarget = 'company' | 'add-account' | 'contacts' | 'inventory' | 'import' | 'review' | 'user-settings';
export type SetupStepId = 'company' | 'accounts' | 'contacts' | 'inventory' | 'import' | 'review' | 'settings';

export interface SetupStep {
  id: SetupStepId;
  title: string;
  target: SetupTarget;
  detail: string;
  optional: boolean;
  skippable: boolean;
  done: boolean;
  skipped: boolean;
  next: boolean;
}

export interface SetupState {
  settingsSaved: boolean;
  contactsSkipped: boolean;
  inventoryOn: boolean;
  skipped: string[];
  completed: string[];
}

// A JSON list of ids; anything unreadable counts as empty.
function idList(text: string | undefined): string[] {
  if (!text) return [];
  try {
    const list: unknown = JSON.parse(text);
    return Array.isArray(list) ? list.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

export function setupState(settings: CompanySettings): SetupState {
  return {
    settingsSaved: settings.report_basis !== undefined,
    contactsSkipped: settings.setup_contacts_skipped === '1',
    inventoryOn: settings.inventory === '1',
    skipped: idList(settings.setup_skipped),
    completed: idList(settings.setup_completed),
  };
}

interface StepDefinition {
  id: SetupStepId;
  title: string;
  target: SetupTarget;
  detail: string;
  optional?: boolean;
  test: (progress: SetupProgress, state: SetupState) => boolean;
}

const STEPS: readonly StepDefinition[] = [
  {
    id: 'company',
    title: 'Add your company details',
    target: 'company',
    detail: 'Your address and contact details go on invoices and reports.',
    test: (p) => p.has_address > 0,
  },
  {
    id: 'accounts',
    title: 'Add your bank and credit card accounts',
    target: 'add-account',
    detail: 'Add each account your business money goes through, with its balance on the day your books start.',
    test: (p) => p.bank_accounts > 0,
  },
  {
    id: 'contacts',
    title: 'Add customers and vendors',
    target: 'contacts',
    detail: 'Bring in a list of the people you sell to and buy from, or add them one at a time.',
    optional: true,
    test: (p, s) => p.contacts > 0 || s.contactsSkipped,
  },
  {
    id: 'inventory',
    title: 'Track inventory, if you keep stock',
    target: 'inventory',
    detail: "If you sell goods you keep on hand, track what's in stock and what each sale cost.",
    optional: true,
    test: (_p, s) => s.inventoryOn,
  },
  {
    id: 'import',
    title: 'Import your bank transactions',
    target: 'import',
    detail: "Download a statement file from your bank's website and bring it in.",
    test: (p) => p.imported > 0,
  },
  {
    id: 'review',
    title: 'Review and categorize them',
    target: 'review',
    detail: 'Give each bank line a category, or match it to an invoice or bill already in your books.',
    test: (p) => p.imported > 0 && p.to_review === 0,
  },
  {
    id: 'settings',
    title: 'Confirm your settings',
    target: 'user-settings',
    detail: 'Choose how reports count income and expenses, and check the other settings.',
    test: (_p, s) => s.settingsSaved,
  },
];

// The steps in order. A step listed as completed stays done; a skipped step
// (`review` is skipped with `import`) that isn't done counts as done and
// shows as skipped; the next step is the
// first one not done that isn't optional, else the first one not done.
export function setupSteps(progress: SetupProgress, state: SetupState): SetupStep[] {
  const steps = STEPS.map((definition): SetupStep => {
    const done = state.completed.includes(definition.id) || definition.test(progress, state);
    const listed = state.skipped.includes(definition.id) || (definition.id === 'review' && state.skipped.includes('import'));
    const skipped = !done && definition.id !== 'company' && listed;
    return {
      id: definition.id,
      title: definition.title,
      target: definition.target,
      detail: definition.detail,
      optional: definition.optional === true,
      skippable: definition.id !== 'company',
      done: done || skipped,
      skipped,
      next: false,
    };
  });
  const next = steps.find((s) => !s.done && !s.optional) ?? steps.find((s) => !s.done);
  if (next) next.next = true;
  return steps;
}

// The ids to save as completed when some step is newly done (done and not
// skipped), or null when nothing changed.
export function newlyCompleted(steps: readonly SetupStep[], completed: readonly string[]): string[] | null {
  const done = steps.filter((s) => s.done && !s.skipped).map((s) => s.id);
  if (done.every((id) => completed.includes(id))) return null;
  return [...new Set([...completed, ...done])];
}

// Skip and Undo toggle the step's id. A skipped `import` skips `review`
// too, so Undo on `review`, when it isn't itself in the list, un-skips
// `import`. Answers the new list.
export function toggleSkipped(skipped: readonly string[], id: SetupStepId): string[] {
  const list = new Set(skipped);
  if (id === 'review' && !list.has('review') && list.has('import')) list.delete('import');
  else if (list.has(id)) list.delete(id);
  else list.add(id);
  return [...list];
}

export function checklistShown(steps: readonly SetupStep[], settings: CompanySettings): boolean {
  return settings.setup_hidden !== '1' && steps.some((s) => !s.done);
}
