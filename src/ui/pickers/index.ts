export { rankOptions } from './rankOptions';
export { ComboBox } from './ComboBox';
export type { ComboBoxProps, ComboOption } from './ComboBox';
export { AccountPicker, AccountCreatorContext, accountOptions, TRANSFER_GROUP } from './AccountPicker';
export type { AccountPickerProps, AccountCreator, NewAccountRequest } from './AccountPicker';
export { DateField } from './DateField';
export type { DateFieldProps, DateChange } from './DateField';
export { CalendarPopup, WEEKDAY_ABBREVIATIONS, calendarDays } from './CalendarPopup';
export {
  ACCOUNT_CLASSES,
  CLASS_LABELS,
  isBankOrCard,
  isBalanceSheetType,
  isReceivableOrPayable,
} from './accounts';
export type { AccountType, PickerAccount } from './accounts';
export { listPlacement } from './placement';
