// The shared building blocks of every screen.
export { useQuery } from './useQuery';
export type { QueryState } from './useQuery';
export { KeepAlivePage, useShownCount } from './keepAlive';
export { PageStatus } from './PageStatus';
export { FormError } from './FormError';
export { Toast, showToast, dismissToast } from './Toast';
export type { ToastProps, ToastAction, ShowToastOptions } from './Toast';
export { Dialog, ConfirmDialog } from './Dialog';
export { StartupQuestions, StartupQueue, STARTUP_QUESTIONS, useStartupTurn } from './startupQuestions';
export type { StartupQuestion, StartupWish } from './startupQuestions';
export { Switch } from './Switch';
export { HelpDot, HelpDialogContext, openHelpPage } from './HelpDot';
export { PaperclipIcon } from './icons';
export type { HelpDotProps, HelpTarget } from './HelpDot';
export type { SwitchProps } from './Switch';
export type { DialogProps, ConfirmDialogProps } from './Dialog';
export {
  registerDirtyForm,
  useUnsavedChanges,
  guardNavigation,
  askBeforeLeaving,
  dropTopForm,
  topForm,
  setLeavePrompt,
  SaveBeforeLeavingDialog,
} from './dirtyForms';
export type { DirtyForm } from './dirtyForms';
export { enterSpot, forgetSpot, useSpotState, installSpotMemory, SpotContext } from './spotMemory';
export { clampPlace, firstPlace, lastPageSize, nextPlace, pageCount, previousPlace } from '../db';
export type { PageCursor, PagePlace } from '../db';
export { useReportPeriod, storeCustomPeriod, reportAsOfDefault } from './reportPeriod';
export type { SavedReportPeriod } from './reportPeriod';
export { toCsv, centsForCsv, safeFileName } from './csv';
export type { CsvValue } from './csv';
export { useShortcuts, togglePinned, readShortcuts, PinButton, PinContext, SHORTCUTS_CHANGED_EVENT } from './shortcuts';
export type { PinTarget } from './shortcuts';
export { useAccountLabel, ShowAccountCodesContext, accountLabel, initials, withArticle, ACCOUNT_SUBTYPE_SHORT } from './text';
export type { LabelledAccount } from './text';
export { withMember } from './selection';
export { useWindowedRows } from './windowedRows';
export { isWindows, isMac, COMPUTER_WORD, KEY_STORE_WORD, FILE_MANAGER_WORD } from '../format';
export * from './pickers';
export * from './statements';
export * from './lines';
export * from './menus';
export { isMacPlatform, shortcutText, KEYBOARD_SHORTCUTS } from './keyNames';
export type { KeyboardShortcut } from './keyNames';
