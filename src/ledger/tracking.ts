// Tracking categories (at most two, positions 1 and 2), their options and
// customer projects, carried by every line as project_id, track1_id and
// track2_id; with the rules that protect what is in use and the resolution
// of names when transactions are imported.
import { budgetNamesUsing } from './budgetNames';
import { newRowId, saveTogether, selectRows as select, executeSql as run } from '../db';
import { errorText } from '../shell';
import { trackingTags, type TrackingTags } from './vocabulary';

export interface TrackingOption {
  id: number;
  category_id: number;
  name: string;
  is_active: number;
}

export interface TrackingCategory {
  id: number;
  position: 1 | 2;
  name: string;
  options: TrackingOption[];
}

export interface ProjectRow {
  id: number;
  customer_id: number;
  name: string;
  status: string;
  notes: string | null;
  customer_name: string;
  income: number;
  costs: number;
  unbilled: number;
}

const plural = (n: number, one: string, many: string) => (n === 1 ? `${n} ${one}` : `${n} ${many}`);

function uniqueName(error: unknown, thing: string): unknown {
  return /UNIQUE/i.test(errorText(error)) ? new Error(`There's already ${thing} with that name.`) : error;
}

export async function loadTracking(): Promise<TrackingCategory[]> {
  const [categories, options] = await Promise.all([
    select<Omit<TrackingCategory, 'options'>>('SELECT id, position, name FROM tracking_categories ORDER BY position'),
    select<TrackingOption>('SELECT id, category_id, name, is_active FROM tracking_options ORDER BY name COLLATE NOCASE'),
  ]);
  return categories.map((c) => ({ ...c, options: options.filter((o) => o.category_id === c.id) }));
}

export async function setCategoryName(position: 1 | 2, name: string): Promise<number> {
  const clean = name.trim();
  if (clean === '') throw new Error('Name the category, like Location or Department.');
  const existing = await select<{ id: number }>('SELECT id FROM tracking_categories WHERE position = $1', [position]);
  if (existing[0]) {
    await run('UPDATE tracking_categories SET name = $1 WHERE id = $2', [clean, existing[0].id]);
    return existing[0].id;
  }
  const id = await newRowId('tracking_categories');
  await run('INSERT INTO tracking_categories (id, position, name) VALUES ($1, $2, $3)', [id, position, clean]);
  return id;
}

// No project or option may go while a budget is kept for it.
export async function assertNoBudget(column: 'option_id' | 'project_id', ids: readonly number[]): Promise<void> {
  const names = await budgetNamesUsing(column, ids);
  if (names.length === 1) throw new Error(`The budget “${names[0]}” is for it. Delete or change that budget first.`);
  if (names.length > 1) {
    throw new Error(`The budgets ${names.map((n) => `“${n}”`).join(', ')} are for it. Delete or change those first.`);
  }
}

export async function deleteCategory(id: number): Promise<void> {
  const rows = await select<{ position: number }>('SELECT position FROM tracking_categories WHERE id = $1', [id]);
  if (!rows[0]) return;
  const column = rows[0].position === 1 ? 'track1_id' : 'track2_id';
  const used = await select<{ n: number }>(
    `SELECT COUNT(*) AS n FROM splits WHERE ${column} IN (SELECT id FROM tracking_options WHERE category_id = $1)`,
    [id],
  );
  const n = used[0]?.n ?? 0;
  if (n > 0) {
    throw new Error(`${n} ${n === 1 ? 'line uses' : 'lines use'} this category's options. Turn options off instead, or retag those lines first.`);
  }
  const options = await select<{ id: number }>('SELECT id FROM tracking_options WHERE category_id = $1', [id]);
  await assertNoBudget('option_id', options.map((o) => o.id));
  await saveTogether([
    { sql: 'DELETE FROM tracking_options WHERE category_id = $1', params: [id] },
    { sql: 'DELETE FROM tracking_categories WHERE id = $1', params: [id] },
  ]);
}

export async function addOption(categoryId: number, name: string): Promise<number> {
  const clean = name.trim();
  if (clean === '') throw new Error('Enter a name.');
  const id = await newRowId('tracking_options');
  try {
    await run('INSERT INTO tracking_options (id, category_id, name) VALUES ($1, $2, $3)', [id, categoryId, clean]);
  } catch (e) {
    throw uniqueName(e, 'an option');
  }
  return id;
}

export async function updateOption(id: number, name: string, active: boolean): Promise<void> {
  const clean = name.trim();
  if (clean === '') throw new Error('Enter a name.');
  try {
    await run('UPDATE tracking_options SET name = $1, is_active = $2 WHERE id = $3', [clean, active ? 1 : 0, id]);
  } catch (e) {
    throw uniqueName(e, 'an option');
  }
}

export async function deleteOption(id: number): Promise<void> {
  const used = await select<{ n: number }>('SELECT COUNT(*) AS n FROM splits WHERE track1_id = $1 OR track2_id = $1', [id]);
  const n = used[0]?.n ?? 0;
  if (n > 0) throw new Error(`${n} ${n === 1 ? 'line uses' : 'lines use'} it. Turn it off instead to hide it from new lines.`);
  await assertNoBudget('option_id', [id]);
  await run('DELETE FROM tracking_options WHERE id = $1', [id]);
}

export async function findOrAddOption(position: 1 | 2, categoryName: string, optionName: string): Promise<number> {
  const existing = await select<{ id: number }>('SELECT id FROM tracking_categories WHERE position = $1', [position]);
  const categoryId = existing[0]?.id ?? (await setCategoryName(position, categoryName));
  const found = await select<{ id: number }>(
    'SELECT id FROM tracking_options WHERE category_id = $1 AND name = $2 COLLATE NOCASE',
    [categoryId, optionName.trim()],
  );
  return found[0]?.id ?? addOption(categoryId, optionName);
}

// Projects ---------------------------------------------------------------------

export function loadProjects(): Promise<ProjectRow[]> {
  return select<ProjectRow>(
    `SELECT pr.id, pr.customer_id, pr.name, pr.status, pr.notes, c.name AS customer_name,
            COALESCE((SELECT -SUM(s.amount) FROM splits s JOIN accounts a ON a.id = s.account_id
                       WHERE s.project_id = pr.id AND a.type = 'income'), 0) AS income,
            COALESCE((SELECT SUM(s.amount) FROM splits s JOIN accounts a ON a.id = s.account_id
                       WHERE s.project_id = pr.id AND a.type = 'expense'), 0) AS costs,
            COALESCE((SELECT SUM(s.amount) FROM splits s
                       WHERE s.project_id = pr.id AND s.billable_customer_id IS NOT NULL AND s.billed_invoice_id IS NULL), 0) AS unbilled
       FROM projects pr JOIN payees c ON c.id = pr.customer_id
      ORDER BY pr.status = 'done', c.name COLLATE NOCASE, pr.name COLLATE NOCASE`,
  );
}

export interface ProjectInput {
  customerId: number;
  name: string;
  status: string;
  notes: string;
}

export async function saveProject(input: ProjectInput, id: number | null = null): Promise<number> {
  const name = input.name.trim();
  if (name === '') throw new Error('Name the project.');
  const notes = input.notes.trim() === '' ? null : input.notes.trim();
  try {
    if (id !== null) {
      await run('UPDATE projects SET customer_id = $1, name = $2, status = $3, notes = $4 WHERE id = $5', [
        input.customerId,
        name,
        input.status,
        notes,
        id,
      ]);
      return id;
    }
    const newId = await newRowId('projects');
    await run('INSERT INTO projects (id, customer_id, name, status, notes) VALUES ($1, $2, $3, $4, $5)', [
      newId,
      input.customerId,
      name,
      input.status,
      notes,
    ]);
    return newId;
  } catch (e) {
    throw uniqueName(e, 'a project for this customer');
  }
}

export async function deleteProject(id: number): Promise<void> {
  const rows = await select<{ lines: number; time: number }>(
    `SELECT (SELECT COUNT(*) FROM splits WHERE project_id = $1) AS lines,
            (SELECT COUNT(*) FROM time_entries WHERE project_id = $1) AS time`,
    [id],
  );
  const lines = rows[0]?.lines ?? 0;
  if (lines > 0) throw new Error(`${plural(lines, 'line is', 'lines are')} tagged with it. Mark it done instead.`);
  if ((rows[0]?.time ?? 0) > 0) throw new Error('Time is entered for it. Mark it done instead.');
  await assertNoBudget('project_id', [id]);
  await run('DELETE FROM projects WHERE id = $1', [id]);
}

export interface BillableCost {
  id: number;
  transaction_id: number;
  kind: string;
  date: string;
  vendor: string | null;
  memo: string | null;
  account_name: string;
  amount: number;
  project_id: number | null;
  project_name: string | null;
  track1_id: number | null;
  track2_id: number | null;
}

export function billableCosts(customerId: number, invoiceId: number | null): Promise<BillableCost[]> {
  return select<BillableCost>(
    `SELECT s.id, s.transaction_id, t.kind, t.date, p.name AS vendor, COALESCE(s.memo, t.memo) AS memo,
            a.name AS account_name, s.amount, s.project_id, pr.name AS project_name, s.track1_id, s.track2_id
       FROM splits s JOIN transactions t ON t.id = s.transaction_id JOIN accounts a ON a.id = s.account_id
       LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN projects pr ON pr.id = s.project_id
      WHERE s.billable_customer_id = $1 AND (s.billed_invoice_id IS NULL OR s.billed_invoice_id = $2)
      ORDER BY t.date, s.id`,
    [customerId, invoiceId ?? -1],
  );
}

// Import support ---------------------------------------------------------------

export function splitCustomerProject(text: string): { customer: string | null; project: string } {
  const colon = text.indexOf(':');
  if (colon > 0) return { customer: text.slice(0, colon).trim(), project: text.slice(colon + 1).trim() };
  return { customer: null, project: text.trim() };
}

export interface TagRow {
  track1?: string | null;
  track2?: string | null;
  project?: string | null;
  customer?: string | null;
}

export async function importTagResolver(
  rows: readonly TagRow[],
  names: { track1?: string | null; track2?: string | null } = {},
): Promise<(row: TagRow) => TrackingTags> {
  const options = new Map<string, number>();
  for (const position of [1, 2] as const) {
    const column = position === 1 ? 'track1' : 'track2';
    const categoryName = names[column] || (position === 1 ? 'Class' : 'Location');
    const values = new Set(rows.map((r) => (r[column] ?? '').trim()).filter((v) => v !== ''));
    for (const value of values) {
      const key = `${position}:${value.toLowerCase()}`;
      if (!options.has(key)) options.set(key, await findOrAddOption(position, categoryName, value));
    }
  }
  const customers = await select<{ id: number; name: string }>('SELECT id, name FROM payees WHERE is_customer = 1');
  const customerId = (name: string | null | undefined) =>
    name ? (customers.find((c) => c.name.toLowerCase() === name.trim().toLowerCase())?.id ?? null) : null;
  const existing = await select<{ id: number; customer_id: number; name: string }>('SELECT id, customer_id, name FROM projects');
  const projects = new Map(existing.map((p) => [`${p.customer_id}:${p.name.toLowerCase()}`, p.id]));

  const projectOf = async (row: TagRow): Promise<number | null> => {
    if (!row.project || row.project.trim() === '') return null;
    const split = splitCustomerProject(row.project);
    const customer = customerId(split.customer ?? row.customer);
    if (customer === null || split.project === '') return null;
    const key = `${customer}:${split.project.toLowerCase()}`;
    if (!projects.has(key)) projects.set(key, await saveProject({ customerId: customer, name: split.project, status: 'active', notes: '' }));
    return projects.get(key)!;
  };
  const projectIds = new Map<TagRow, number | null>();
  for (const row of rows) projectIds.set(row, await projectOf(row));

  return (row) =>
    trackingTags({
      track1Id: options.get(`1:${(row.track1 ?? '').trim().toLowerCase()}`) ?? null,
      track2Id: options.get(`2:${(row.track2 ?? '').trim().toLowerCase()}`) ?? null,
      projectId: projectIds.get(row) ?? null,
    });
}

export interface TagChoiceSet {
  projects: { id: number; customer_id: number; customer_name: string; name: string; status: string }[];
  categories: TrackingCategory[];
  customers: { id: number; name: string }[];
  billable: boolean;
}

// What a form line can be tagged with: the projects, the tracking categories
// with their options, the customers a cost can be billed to, and whether
// costs can be billed at all.
export async function loadTagChoices(): Promise<TagChoiceSet> {
  const [projects, categories, customers, billable] = await Promise.all([
    select<TagChoiceSet['projects'][number]>(
      `SELECT pr.id, pr.customer_id, c.name AS customer_name, pr.name, pr.status FROM projects pr JOIN payees c ON c.id = pr.customer_id
        ORDER BY c.name COLLATE NOCASE, pr.name COLLATE NOCASE`,
    ),
    loadTracking(),
    select<{ id: number; name: string }>('SELECT id, name FROM payees WHERE is_customer = 1 AND is_active = 1 ORDER BY name COLLATE NOCASE'),
    select<{ value: string }>("SELECT value FROM settings WHERE key = 'billable_costs'"),
  ]);
  return { projects, categories, customers, billable: billable[0]?.value === '1' };
}
