// Filling a new invoice from an invoice read out of a PDF or photo: what the
// reading changes on the form, the sentence that says so, and what the
// comparison afterwards points out. Pure.
import { addDays, daysBetween, formatMoney } from '../format';
import type { InvoiceReading } from './invoiceReader';
import { nextLineKey, type FormLine } from './lines';

export const INVOICE_FILE_EXTENSIONS = ['pdf', 'png', 'jpg', 'jpeg', 'heic', 'tiff'] as const;
export const INVOICE_FILE_FILTER = 'Invoice PDF or photo';

// A reading worth filling from: a number and a line, or a known customer.
export function looksLikeInvoice(reading: InvoiceReading): boolean {
  return (reading.number !== null && reading.lines.length > 0) || reading.customerId !== null;
}

export interface FillFormState {
  date: string;
  terms: number | null;
  customerCategory: number | null; // of the customer the form has after a matched one is chosen
}

export interface InvoiceFill {
  number: string | null;
  date: string;
  terms: number;
  dueDate: string;
  lines: FormLine[] | null;
  message: string;
}

// A rate in whole cents fills as read. The form's rates are whole cents, so
// a finer one (250 at 0.1234) becomes one unit at the line's amount, with the
// original quantity and rate kept in the description.
function priced(line: InvoiceReading['lines'][number]): Pick<FormLine, 'description' | 'quantity' | 'rate'> {
  if (Number.isInteger(line.rate)) return { description: line.description, quantity: String(line.quantity), rate: formatMoney(line.rate, false) };
  const rate = (line.rate / 100).toFixed(4).replace(/0+$/, '');
  return { description: `${line.description} (${line.quantity} at ${rate})`, quantity: '1', rate: formatMoney(line.amount, false) };
}

export function invoiceFill(
  reading: InvoiceReading,
  form: FillFormState,
  incomeAccountOf: (productId: number) => number | null | undefined,
  fileName: string,
): InvoiceFill {
  const date = reading.date ?? form.date;
  let terms: number;
  let dueDate: string;
  if (reading.dueDate) {
    terms = Math.max(0, daysBetween(date, reading.dueDate));
    dueDate = reading.dueDate;
  } else {
    terms = reading.termsDays ?? form.terms ?? 0;
    dueDate = addDays(date, terms);
  }
  const lines =
    reading.lines.length === 0
      ? null
      : reading.lines.map(
          (line): FormLine => ({
            key: nextLineKey(),
            accountId: (line.productId !== null ? incomeAccountOf(line.productId) : null) ?? form.customerCategory,
            ...priced(line),
            taxable: line.taxable,
            note: false,
            productId: line.productId,
          }),
        );
  const parts = [
    reading.customerId !== null ? 'customer' : null,
    reading.number !== null ? 'number' : null,
    reading.date !== null ? 'date' : null,
    lines ? (lines.length === 1 ? '1 line' : `${lines.length} lines`) : null,
  ].filter((part): part is string => part !== null);
  return { number: reading.number, date, terms, dueDate, lines, message: `Filled ${parts.join(', ')} from ${fileName}. Check before saving.` };
}

// What the comparison panel points out once the form is filled.
export function readingDifferences(reading: InvoiceReading, formTotal: number): { unknownCustomer: string | null; total: string | null } {
  const tax = reading.tax !== null ? ` (tax ${formatMoney(reading.tax)})` : '';
  return {
    unknownCustomer: reading.customerId === null && reading.customerName ? reading.customerName : null,
    total:
      reading.total !== null && reading.total !== formTotal
        ? `The original's total is ${formatMoney(reading.total)}${tax}; this invoice comes to ${formatMoney(formTotal)}. Check the sales tax rate and lines.`
        : null,
  };
}

// Files dropped on a new invoice that may hold one (any case).
const DROPPED_INVOICE = /\.(pdf|png|jpe?g|heic|heif|tiff?)$/i;

export function firstInvoiceFile(paths: readonly string[]): string | null {
  return paths.find((path) => DROPPED_INVOICE.test(path)) ?? null;
}

// The banner over a new invoice when a dropped file reads as one (a number
// and a line): "{file} looks like an invoice (Acme · 1044 · 2 lines · 1,280.85).".
export function droppedInvoiceText(reading: InvoiceReading, fileName: string, customerName: string | null): string | null {
  if (reading.number === null || reading.lines.length === 0) return null;
  const count = reading.lines.length;
  const total = reading.total ?? reading.lines.reduce((sum, l) => sum + l.amount, 0) + (reading.tax ?? 0);
  const parts = [customerName ?? reading.customerName, reading.number, count === 1 ? '1 line' : `${count} lines`, formatMoney(total)];
  return `${fileName} looks like an invoice (${parts.filter(Boolean).join(' · ')}).`;
}
