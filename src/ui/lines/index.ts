export {
  useTagChoices,
  hasTagChoices,
  formProjectOf,
  tagSummary,
  useFormProject,
  TagChoicesSourceContext,
} from './tags';
export type { FormLine, LineTags, TagChoices, TagChoicesSource, TagProject, TagCategory, TagOption, FormProject } from './tags';
export { TagDialog, LineTagButton } from './TagDialog';
export { LineSection, LineErrorRow, useSectionOpen } from './LineSection';
export {
  ItemLinesSection,
  inventoryAccountFor,
  markItemLines,
  ensureOtherLine,
  newItemLine,
} from './ItemLinesSection';
export type { StockProduct, InventoryAccount } from './ItemLinesSection';
export { parseQuantity, parseUnitCost, formatUnitCost, lineAmount } from './itemMath';
export { BankMatchPanel, unmatchBankLine } from './BankMatchPanel';
export type { BankMatch, BankMatchReader } from './BankMatchPanel';
