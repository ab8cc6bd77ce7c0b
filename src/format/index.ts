// Money and date language of the whole application.
export {
  parseMoney,
  isMoneyExpression,
  evaluateMoneyExpression,
  formatMoney,
  formatDollars,
} from './money';
export {
  MONTH_NAMES,
  MONTH_ABBREVIATIONS,
  PERIOD_PRESETS,
  today,
  toIsoDate,
  parseIsoDate,
  formatDate,
  formatLongDate,
  asOfText,
  addDays,
  daysBetween,
  fiscalYearStart,
  periodRange,
  makeIsoDate,
  parseDateInput,
  describePeriod,
  reportYears,
} from './dates';
export type { DateRange, PeriodPresetId } from './dates';
export { fileSizeText } from './fileSize';
export { isWindows, isMac, COMPUTER_WORD, KEY_STORE_WORD, FILE_MANAGER_WORD } from './platform';
export { decodeText, readTextFile } from './textFile';
export { countOf } from './counts';
