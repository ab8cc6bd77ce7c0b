// Time entries: hours worked by employees and contractors, optionally for a
// customer, a project and a service, and optionally billable. An entry billed
// on an invoice is changed only by changing that invoice.
import { getDatabase, newRowId, saveTogether, type Write } from '../db';
import { BILLABLE_ROW_TEXT, type SheetChange, type SheetEntry } from './timesheet';

export interface TimeEntryRow extends SheetEntry {
  person_id: number;
  notes: string | null;
  person_name: string;
  customer_name: string | null;
  project_name: string | null;
  service_name: string | null;
  price: number | null;
  invoice_number: string | null;
}

export interface TimeFilter {
  from: string;
  to: string;
  personId?: number | null;
  customerId?: number | null;
}

export async function timeEntriesBetween(filter: TimeFilter): Promise<TimeEntryRow[]> {
  const db = await getDatabase();
  return db.select<TimeEntryRow>(
    `SELECT e.id, e.date, e.person_id, e.customer_id, e.project_id, e.product_id, e.minutes, e.billable, e.notes,
            e.billed_invoice_id, pe.name AS person_name, c.name AS customer_name, pr.name AS project_name,
            s.name AS service_name, s.price, COALESCE(i.reference, CAST(i.id AS TEXT)) AS invoice_number
       FROM time_entries e
       JOIN payees pe ON pe.id = e.person_id
       LEFT JOIN payees c ON c.id = e.customer_id
       LEFT JOIN projects pr ON pr.id = e.project_id
       LEFT JOIN products s ON s.id = e.product_id
       LEFT JOIN transactions i ON i.id = e.billed_invoice_id
      WHERE e.date BETWEEN $1 AND $2 AND ($3 IS NULL OR e.person_id = $3) AND ($4 IS NULL OR e.customer_id = $4)
      ORDER BY e.date DESC, e.id DESC`,
    [filter.from, filter.to, filter.personId ?? null, filter.customerId ?? null],
  );
}

export interface TimeEntryInput {
  date: string;
  personId: number;
  customerId: number | null;
  projectId: number | null;
  productId: number | null;
  minutes: number;
  billable: boolean;
  notes: string;
}

export function validateTimeEntry(entry: Pick<TimeEntryInput, 'date' | 'minutes' | 'billable' | 'customerId'>): string | null {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(entry.date)) return 'Choose a date.';
  if (!(entry.minutes > 0)) return 'Enter the hours worked, like 1.5 or 1:30.';
  if (entry.minutes > 1440) return "That's more than 24 hours in a day.";
  if (entry.billable && entry.customerId === null) return 'Billable time needs a customer.';
  return null;
}

// Refuses a change to billed time, naming the invoice.
async function refuseBilled(id: number): Promise<void> {
  const db = await getDatabase();
  const [row] = await db.select<{ number: string | null }>(
    `SELECT COALESCE(i.reference, '') AS number FROM time_entries e LEFT JOIN transactions i ON i.id = e.billed_invoice_id
      WHERE e.id = $1 AND e.billed_invoice_id IS NOT NULL`,
    [id],
  );
  if (row) throw `This time is billed on invoice ${row.number ?? ''}. Remove its line from that invoice first.`.replace('  ', ' ');
}

export async function saveTimeEntry(id: number | null, entry: TimeEntryInput): Promise<number> {
  const problem = validateTimeEntry(entry);
  if (problem) throw problem;
  const notes = entry.notes.trim() || null;
  const values = [entry.date, entry.personId, entry.customerId, entry.projectId, entry.productId, entry.minutes, entry.billable ? 1 : 0, notes];
  const db = await getDatabase();
  if (id !== null) {
    await refuseBilled(id);
    await db.execute(
      `UPDATE time_entries SET date = $1, person_id = $2, customer_id = $3, project_id = $4, product_id = $5, minutes = $6,
              billable = $7, notes = $8 WHERE id = $9`,
      [...values, id],
    );
    return id;
  }
  const newId = await newRowId('time_entries');
  await db.execute(
    `INSERT INTO time_entries (id, date, person_id, customer_id, project_id, product_id, minutes, billable, notes)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)`,
    [newId, ...values],
  );
  return newId;
}

export async function deleteTimeEntry(id: number): Promise<void> {
  await refuseBilled(id);
  const db = await getDatabase();
  await db.execute('DELETE FROM time_entries WHERE id = $1', [id]);
}

// The edited week of one person, written in one batch; answers the number of
// writes. Billed entries are never touched.
export async function saveTimesheetWeek(personId: number, changes: readonly SheetChange[]): Promise<number> {
  if (changes.some((c) => c.kind === 'add' && c.row.billable && c.row.customerId === null)) throw BILLABLE_ROW_TEXT;
  const writes: Write[] = [];
  for (const change of changes) {
    if (change.kind === 'add') {
      const { row } = change;
      writes.push({
        sql: `INSERT INTO time_entries (id, date, person_id, customer_id, project_id, product_id, minutes, billable)
              VALUES ($1, $2, $3, $4, $5, $6, $7, $8)`,
        params: [await newRowId('time_entries'), change.date, personId, row.customerId, row.projectId, row.productId, change.minutes, row.billable && row.customerId !== null ? 1 : 0],
      });
    } else if (change.kind === 'set') {
      writes.push({ sql: 'UPDATE time_entries SET minutes = $1 WHERE id = $2 AND billed_invoice_id IS NULL', params: [change.minutes, change.id] });
    } else {
      writes.push({ sql: 'DELETE FROM time_entries WHERE id = $1 AND billed_invoice_id IS NULL', params: [change.id] });
    }
  }
  if (writes.length > 0) await saveTogether(writes);
  return writes.length;
}

export interface TimePerson {
  id: number;
  name: string;
  is_employee: number;
  hourly: number;
}

export interface TimeChoices {
  people: TimePerson[];
  customers: { id: number; name: string }[];
  projects: { id: number; name: string; customer_id: number }[];
  services: { id: number; name: string; price: number | null }[];
}

export async function timeChoices(): Promise<TimeChoices> {
  const db = await getDatabase();
  const [people, customers, projects, services] = await Promise.all([
    db.select<TimePerson>(
      `SELECT p.id, p.name, p.is_employee,
              EXISTS (SELECT 1 FROM employee_pay_items i WHERE i.payee_id = p.id AND i.kind = 'hourly') AS hourly
         FROM payees p WHERE p.is_active = 1 AND (p.is_employee = 1 OR p.is_vendor = 1)
        ORDER BY p.is_employee DESC, p.name COLLATE NOCASE`,
    ),
    db.select<{ id: number; name: string }>('SELECT id, name FROM payees WHERE is_active = 1 AND is_customer = 1 ORDER BY name COLLATE NOCASE'),
    db.select<{ id: number; name: string; customer_id: number }>(
      "SELECT id, name, customer_id FROM projects WHERE status = 'active' ORDER BY name COLLATE NOCASE",
    ),
    db.select<{ id: number; name: string; price: number | null }>(
      "SELECT id, name, price FROM products WHERE is_active = 1 AND kind = 'service' ORDER BY name COLLATE NOCASE",
    ),
  ]);
  return { people, customers, projects, services };
}
