// Export guides: how to get the file an importer needs out of the
// application the user comes from, as numbered steps per kind of file (a
// topic) and source application. Static data; the first source of a topic
// is its default.

export interface ExportSource {
  id: string;
  label: string;
  steps: string[];
  note?: string;
  // No real report from this source has been tried yet.
  untested?: boolean;
}

const SHEET_LABEL = 'a spreadsheet';

export const EXPORT_TOPICS: Readonly<Record<string, readonly ExportSource[]>> = {
  budget: [
    {
      id: 'qbo',
      label: 'QuickBooks Online',
      steps: [
        'Go to Reports and open Budget Overview.',
        'Choose the budget and show it by month, so each month has its own column.',
        'Click the export icon and choose Export to Excel, then choose that file here.',
      ],
      untested: true,
    },
    {
      id: 'qbd',
      label: 'QuickBooks Desktop',
      steps: [
        'Choose Reports, then Budgets & Forecasts, then Budget Overview.',
        'Pick the budget and the Account by Month layout.',
        'Click Excel, then Create New Worksheet, and save it as a .csv or Excel file; choose that file here.',
      ],
      untested: true,
    },
    {
      id: 'xero',
      label: 'Xero',
      steps: [
        'Go to Reporting and open Budget Summary.',
        'Choose the budget and set it to show 12 months.',
        'Export it to Excel, then choose that file here.',
      ],
      untested: true,
    },
    {
      id: 'sheet',
      label: SHEET_LABEL,
      steps: [
        'Put each account on its own row, with the account in the first column.',
        'Head the columns for the months like Jan 2027, Feb 2027, and so on, one column per month.',
        'Save it as CSV or Excel, then choose it here.',
      ],
    },
  ],
  products: [
    {
      id: 'qbo',
      label: 'QuickBooks Online',
      steps: [
        'Go to Sales, then Products and services.',
        'Click the export icon above the list (the arrow on a page) and choose Export to Excel.',
        'Save the file, then choose it here.',
      ],
    },
    {
      id: 'qbd',
      label: 'QuickBooks Desktop',
      steps: [
        'Choose Reports, then List, then Item Listing.',
        'Click Excel, then Create New Worksheet, and export it as a .csv or Excel file.',
        'Save the file, then choose it here.',
      ],
    },
    {
      id: 'xero',
      label: 'Xero',
      steps: [
        'Go to Business (or Sales), then Products and services.',
        'Choose Import or Export, then Export, and save the CSV file.',
        'Choose that file here.',
      ],
    },
    {
      id: 'sheet',
      label: SHEET_LABEL,
      steps: [
        'Put one product or service on each row, with a heading row above them.',
        'Use the headings Name, Description, Price, Income account and Taxable (only Name is needed).',
        'Save it as CSV or Excel, then choose it here.',
      ],
    },
  ],
};

// The sources of a topic; an unknown topic answers none.
export function exportSources(topic: string): readonly ExportSource[] {
  return EXPORT_TOPICS[topic] ?? [];
}

// The source a guide starts at: `initial` when the topic has it, else the first.
export function startingSource(topic: string, initial?: string | null): ExportSource | null {
  const sources = exportSources(topic);
  return sources.find((s) => s.id === initial) ?? sources[0] ?? null;
}

export function untestedNote(source: ExportSource): string | null {
  return source.untested
    ? `We haven't tried a real report from ${source.label} yet. It should work, but check how each column is read and the totals in the preview before importing.`
    : null;
}

export const MENUS_MOVE_NOTE = 'Menus move from time to time; look for Export or Download.';
