// What the panels need to know of a file from its name or path alone.

// The extensions of the documents whose text can be read (PDFs and photos).
export const READABLE_DOCUMENT_EXTENSIONS = ['pdf', 'png', 'jpg', 'jpeg', 'heic', 'heif', 'tif', 'tiff'];

const READABLE_NAME = new RegExp(`\\.(?:${READABLE_DOCUMENT_EXTENSIONS.join('|')})$`, 'i');

export function isReadableDocument(name: string): boolean {
  return READABLE_NAME.test(name);
}

// The workbooks the back end turns into CSV text for every import: Excel's
// (current, with macros, binary, 97-2003) and OpenDocument spreadsheets.
export const WORKBOOK_EXTENSIONS = ['xlsx', 'xlsm', 'xlsb', 'xls', 'ods'];

export function isWorkbook(name: string): boolean {
  return WORKBOOK_EXTENSIONS.includes(extensionOf(name));
}

// What the imports of lists and reports take: CSV, text and any workbook.
export const SHEET_EXTENSIONS = ['csv', 'txt', ...WORKBOOK_EXTENSIONS];

// The last piece of a path, split at "/" or "\".
export function fileNameOfPath(path: string): string {
  const pieces = path.split(/[/\\]/);
  return pieces[pieces.length - 1];
}

// The text after the name's last dot, lower-cased; empty when there is none.
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}
