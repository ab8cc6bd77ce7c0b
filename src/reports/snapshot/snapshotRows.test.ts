import { describe, expect, it } from 'vitest';
import { parseHiddenNotes, type Snapshot } from './snapshotData';
import { addFigures, withInventory, type Figures } from './snapshotFigures';
import { namesList, salesSince, shortDate } from './snapshotRows';

const snapshotOf = (booksStart: string | null, historyFrom: string | null): Snapshot =>
  ({
    setup: { booksStart, history: historyFrom && booksStart ? { from: historyFrom, to: '2025-03-09' } : null },
    range: { from: '2025-03-01', to: '2025-03-31', ytdFrom: '2025-01-01' },
  }) as unknown as Snapshot;

describe('sales counted since the books start', () => {
  it.each([
    ['no books start', null, null, null],
    ['books start inside the year', '2025-03-10', null, '2025-03-10'],
    ['books start on the year start', '2025-01-01', null, null],
    ['books start after the month', '2025-04-01', null, null],
    ['history covers the year start', '2025-03-10', '2024-07-01', null],
    ['history starts inside the year', '2025-03-10', '2025-02-01', '2025-03-10'],
  ])('%s', (_, booksStart, historyFrom, since) => {
    expect(salesSince(snapshotOf(booksStart, historyFrom))).toBe(since);
  });
});

describe('snapshot texts', () => {
  it.each([
    [[], ''],
    [['Mugs'], 'Mugs'],
    [['Mugs', 'Bowls'], 'Mugs and Bowls'],
    [['Mugs', 'Bowls', 'Vases'], 'Mugs, Bowls and Vases'],
  ])('names %j as "%s"', (names, text) => {
    expect(namesList(names)).toBe(text);
  });

  it('writes a day as its short month and day', () => {
    expect([shortDate('2025-03-09'), shortDate('2025-12-31')]).toEqual(['Mar 9', 'Dec 31']);
  });

  it.each([
    [null, []],
    ['["opening"]', ['opening']],
    ['["history", 4, null]', ['history']],
    ['{"opening": true}', []],
    ['not json', []],
  ])('hidden notes %s read as %j', (text, hidden) => {
    expect(parseHiddenNotes(text)).toEqual(hidden);
  });
});

describe('figures', () => {
  const zero: Figures = {
    sales: 0, otherIncome: 0, beginningInventory: 0, endingInventory: 0, purchases: 0, materials: 0, otherExpenses: 0, netIncome: 0,
    estimatedCost: 0, serviceCosts: 0, margin: 0, operatingCosts: 0, operatingProfit: 0, materialsDifference: 0, otherNet: 0,
  };

  it('adds two periods field by field', () => {
    const a = { ...zero, sales: 100, netIncome: 40, materials: 10 };
    const b = { ...zero, sales: 50, netIncome: -5, operatingCosts: 7 };
    expect(addFigures(a, b)).toEqual({ ...zero, sales: 150, netIncome: 35, materials: 10, operatingCosts: 7 });
  });

  it('recomputes purchases from stock worked back at either end', () => {
    const booked = { ...zero, materials: 300, beginningInventory: 0, endingInventory: 500, purchases: 800 };
    expect(withInventory(booked, 200, null)).toMatchObject({ beginningInventory: 200, endingInventory: 500, purchases: 600 });
    expect(withInventory(booked, null, 450)).toMatchObject({ beginningInventory: 0, endingInventory: 450, purchases: 750 });
    expect(withInventory(booked, null, null)).toEqual(booked);
  });
});
