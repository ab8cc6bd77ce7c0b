// Files kept with the books (a transaction's attachments, a contact's files,
// a reconciliation's statement), reading documents' text, files dropped on
// the window and the import screens' file picker.
export { AttachmentsPanel, DROP_TO_ATTACH } from './AttachmentsPanel';
export type { AttachmentsPanelProps, ReadRequest } from './AttachmentsPanel';
export { useTransactionAttachments, pendingAttachmentsController } from './controllers';
export type { AttachmentsController } from './controllers';
export { PayeeFilesPanel, DROP_TO_KEEP } from './PayeeFilesPanel';
export type { PayeeFilesPanelProps } from './PayeeFilesPanel';
export { FilePicker, DROP_TO_IMPORT } from './FilePicker';
export type { FilePickerProps } from './FilePicker';
export { DropOverlay } from './DropOverlay';
export { AttachmentsFolderDialog } from './AttachmentsFolderDialog';
export { useFileDrop, useDropLabel, installDropListener } from './drops';
export { isReadableDocument, fileNameOfPath, READABLE_DOCUMENT_EXTENSIONS, WORKBOOK_EXTENSIONS, SHEET_EXTENSIONS, isWorkbook } from './fileNames';
export {
  listAttachments,
  addAttachment,
  setAttachmentEmail,
  emailAttachmentPaths,
  openAttachment,
  removeAttachment,
  readAttachment,
  readDocument,
  pdfTextOfPath,
  readBankFile,
  pdfTextOfFile,
  spreadsheetToCsv,
  listPayeeFiles,
  addPayeeFile,
  openPayeeFile,
  removePayeeFile,
  attachStatement,
  openStatement,
  pickStatementFile,
  pickOpenPaths,
  showAttachmentsFolder,
} from './commands';
export type { AttachmentRow, AddedAttachment, PayeeFileRow, OpenPanelOptions } from './commands';
