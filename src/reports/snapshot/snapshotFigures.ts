// The monthly snapshot's figures: a month seen from its sales (sales less
// each product's estimated materials cost and the month's other costs) and
// as booked (inventory used as beginning + purchases − ending), and where
// the business stands at month end.
import { isCardAccount } from '../../ledger';
import type { AccountTotal } from '../reportData';

export interface Figures {
  sales: number;
  otherIncome: number;
  beginningInventory: number;
  endingInventory: number;
  purchases: number;
  materials: number;
  otherExpenses: number;
  netIncome: number;
  estimatedCost: number;
  serviceCosts: number;
  margin: number;
  operatingCosts: number;
  operatingProfit: number;
  materialsDifference: number;
  otherNet: number;
}

export interface Position {
  cash: number;
  inventory: number;
  receivables: number;
  payables: number;
  cards: number;
  loans: number;
  total: number;
}

type Balances = readonly Pick<AccountTotal, 'id' | 'type' | 'subtype' | 'detail' | 'cost_of_sales' | 'balance'>[];

const isOther = (a: { detail: string | null }) => a.detail === 'other_income' || a.detail === 'other_expense';

// Materials: the "materials" expense accounts when any exists, else every
// cost-of-sales expense account; and the month-end inventory accounts.
export function materialAccounts(balances: Balances, inventoryCounter: ReadonlySet<number>): Set<number> {
  const expenses = balances.filter((a) => a.type === 'expense');
  const named = expenses.filter((a) => a.detail === 'materials');
  const base = named.length > 0 ? named : expenses.filter((a) => a.cost_of_sales === 1);
  return new Set([...base.map((a) => a.id), ...inventoryCounter]);
}

export type PositionClass = 'cash' | 'inventory' | 'receivables' | 'payables' | 'cards' | 'loans';

export function positionClass(a: { type: string; subtype: string | null; detail: string | null }): PositionClass | null {
  if (a.type === 'asset') {
    if (a.subtype === 'bank') return 'cash';
    if (a.detail === 'inventory') return 'inventory';
    if (a.subtype === 'receivable') return 'receivables';
    return null;
  }
  if (a.type !== 'liability') return null;
  if (a.subtype === 'payable') return 'payables';
  if (isCardAccount(a)) return 'cards';
  return 'loans';
}

export function positionAccounts(balances: Balances, kind: PositionClass): number[] {
  return balances.filter((a) => positionClass(a) === kind).map((a) => a.id);
}

export function positionAt(balances: Balances): Position {
  const sums: Record<PositionClass, number> = { cash: 0, inventory: 0, receivables: 0, payables: 0, cards: 0, loans: 0 };
  for (const a of balances) {
    const kind = positionClass(a);
    if (kind) sums[kind] += a.type === 'liability' ? -a.balance : a.balance;
  }
  return { ...sums, total: sums.cash + sums.inventory + sums.receivables - sums.payables - sums.cards - sums.loans };
}

export interface FigureInput {
  period: Balances;
  before: Balances;
  atEnd: Balances;
  inventoryCounter: ReadonlySet<number>;
  estimatedCost: number;
  serviceAccounts: ReadonlySet<number>;
  noEstimates: boolean;
}

export function snapshotFigures({ period, before, atEnd, inventoryCounter, estimatedCost, serviceAccounts, noEstimates }: FigureInput): Figures {
  const materialIds = materialAccounts(period, inventoryCounter);
  let sales = 0;
  let otherIncome = 0;
  let materials = 0;
  let serviceCosts = 0;
  let operatingCosts = 0;
  let otherExpense = 0;
  for (const a of period) {
    if (a.type === 'income') {
      if (isOther(a)) otherIncome -= a.balance;
      else sales -= a.balance;
    } else if (a.type === 'expense') {
      if (isOther(a)) otherExpense += a.balance;
      else if (materialIds.has(a.id)) materials += a.balance;
      else if (serviceAccounts.has(a.id)) serviceCosts += a.balance;
      else operatingCosts += a.balance;
    }
  }
  const beginningInventory = positionAt(before).inventory;
  const endingInventory = positionAt(atEnd).inventory;
  const estimate = noEstimates ? materials : estimatedCost;
  const margin = sales - estimate - serviceCosts;
  return {
    sales,
    otherIncome,
    beginningInventory,
    endingInventory,
    purchases: materials + endingInventory - beginningInventory,
    materials,
    otherExpenses: serviceCosts + operatingCosts + otherExpense,
    netIncome: sales + otherIncome - materials - serviceCosts - operatingCosts - otherExpense,
    estimatedCost: estimate,
    serviceCosts,
    margin,
    operatingCosts,
    operatingProfit: margin - operatingCosts,
    materialsDifference: estimate - materials,
    otherNet: otherIncome - otherExpense,
  };
}

// The figures of a period as booked: no stock on either side, and the
// booked materials as the estimate, so margin and operating profit follow
// the books.
export function bookedFigures(period: Balances, inventoryCounter: ReadonlySet<number>): Figures {
  return snapshotFigures({ period, before: [], atEnd: [], inventoryCounter, estimatedCost: 0, serviceAccounts: new Set(), noEstimates: true });
}

// Two sets of figures added field by field.
export function addFigures(a: Figures, b: Figures): Figures {
  const sum = { ...a };
  for (const key of Object.keys(sum) as (keyof Figures)[]) sum[key] += b[key];
  return sum;
}

// Beginning and ending stock replaced (by figures worked back from the
// month-end entries), with purchases following them.
export function withInventory(f: Figures, beginning: number | null, ending: number | null): Figures {
  const beginningInventory = beginning ?? f.beginningInventory;
  const endingInventory = ending ?? f.endingInventory;
  return { ...f, beginningInventory, endingInventory, purchases: f.materials + endingInventory - beginningInventory };
}

// The activity of a period less what belongs before the books.
export function lessBeforeBooks<A extends { id: number; balance: number }>(period: readonly A[], beforeBooks: ReadonlyMap<number, number>): A[] {
  return period.map((a) => ({ ...a, balance: a.balance - (beforeBooks.get(a.id) ?? 0) }));
}
