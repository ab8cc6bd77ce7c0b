import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { commandCalls } from './commands';
import { startApp, type RunningApp } from './harness';

// Budgets through the bridge, on the default company of a fresh home: a
// budget saved and replaced, every refusal with its text and nothing written
// behind it, and deleting.
describe('budget commands', () => {
  let app: RunningApp;
  // Starter chart accounts.
  const receivable = 3;
  const sales = 11;
  const officeSupplies = 17;

  const { ok, refused, select } = commandCalls(() => app);
  // Every budget and line as stored, to compare before and after a refusal.
  const stored = async () => ({
    budgets: await select('SELECT id, name, start_month, project_id, option_id FROM budgets ORDER BY id'),
    lines: await select('SELECT id, budget_id, account_id, month, amount FROM budget_lines ORDER BY id'),
  });
  const linesOf = async (budgetId: number) =>
    select('SELECT account_id, month, amount FROM budget_lines WHERE budget_id = $1 ORDER BY account_id, month', [budgetId]);
  const line = (accountId: unknown, month: unknown, amount: unknown) => ({ accountId, month, amount });

  let plan: number;

  beforeAll(async () => {
    app = await startApp();
  }, 60_000);
  afterAll(async () => {
    await app?.stop();
  });

  test('a budget for a fiscal year across the new year: its id as a number, no zero line', async () => {
    const id = await ok('save_budget', {
      id: null,
      budget: {
        name: '2027 Plan', startMonth: '2026-07',
        lines: [line(sales, '2026-07', 310000), line(sales, '2027-06', 320000), line(officeSupplies, '2026-12', 0)],
      },
    });
    expect(typeof id).toBe('number');
    expect(Number.isInteger(id)).toBe(true);
    plan = id as number;
    expect(await select('SELECT name, start_month, project_id, option_id FROM budgets WHERE id = $1', [plan]))
      .toEqual([{ name: '2027 Plan', start_month: '2026-07', project_id: null, option_id: null }]);
    expect(await linesOf(plan)).toEqual([
      { account_id: sales, month: '2026-07', amount: 310000 },
      { account_id: sales, month: '2027-06', amount: 320000 },
    ]);
  });

  test('every refusal with its text, and nothing written behind it', async () => {
    const budget = (fields: Record<string, unknown>) => ({ name: 'Other', startMonth: '2026-07', lines: [], ...fields });
    const invalid = 'invalid args `budget` for command `save_budget`: ';
    const cases: [string, Record<string, unknown>, string][] = [
      ['no budget', { id: null }, 'command save_budget missing required key budget'],
      ['not a record', { id: null, budget: 5 }, `${invalid}invalid type: integer \`5\`, expected struct BudgetInput`],
      ['fractional cents', { budget: budget({ lines: [line(sales, '2026-07', 12.5)] }) },
        `${invalid}invalid type: floating point \`12.5\`, expected i64`],
      ['a line without its month', { budget: budget({ lines: [{ accountId: sales, amount: 5 }] }) },
        `${invalid}missing field \`month\``],
      ['no lines', { budget: { name: 'Other', startMonth: '2026-07' } }, `${invalid}missing field \`lines\``],
      ['a blank name', { budget: budget({ name: '   ' }) }, 'Name the budget, like 2027 Plan.'],
      ['month 13', { budget: budget({ startMonth: '2026-13' }) }, "Choose the budget's fiscal year."],
      ['a one-digit month', { budget: budget({ startMonth: '2026-7' }) }, "Choose the budget's fiscal year."],
      ['both a project and an option', { budget: budget({ projectId: 1, optionId: 1 }) },
        'A budget is for one project or one category option, not both.'],
      ['a month before the year', { budget: budget({ lines: [line(sales, '2026-06', 100)] }) },
        "2026-06 isn't in this budget's year."],
      ['a month after the year', { budget: budget({ lines: [line(sales, '2027-07', 100)] }) },
        "2027-07 isn't in this budget's year."],
      ['two amounts for one month', { budget: budget({ lines: [line(sales, '2026-08', 1), line(sales, '2026-08', 2)] }) },
        'An account has two amounts for the same month.'],
      ['an account that is gone', { budget: budget({ lines: [line(sales, '2026-08', 1), line(987654, '2026-09', 1)] }) },
        "One of the budget's accounts no longer exists."],
      ['a balance-sheet account', { budget: budget({ lines: [line(sales, '2026-08', 1), line(receivable, '2026-08', 1)] }) },
        'Budgets are for income and expense accounts only.'],
      ['the same name for the same year', { budget: budget({ name: '2027 Plan' }) },
        'Another budget for that year already has that name.'],
      ['replacing a budget that is gone', { id: 987654, budget: budget({}) }, 'This budget no longer exists.'],
    ];
    const before = await stored();
    for (const [what, args, text] of cases) {
      expect(await refused('save_budget', args), what).toBe(text);
      expect(await stored(), what).toEqual(before);
    }
    // Replacing with a line on a balance-sheet account leaves the budget whole.
    expect(await refused('save_budget', {
      id: plan, budget: { name: 'Renamed', startMonth: '2026-07', lines: [line(receivable, '2026-07', 5)] },
    })).toBe('Budgets are for income and expense accounts only.');
    expect(await stored()).toEqual(before);
  });

  test('a budget is replaced whole, and one of all zeros keeps no lines', async () => {
    const other = await ok('save_budget', {
      id: null, budget: { name: '2027 Plan', startMonth: '2027-07', lines: [line(officeSupplies, '2028-01', 4500)] },
    });
    expect(other).not.toBe(plan);
    expect(await ok('save_budget', {
      id: plan, budget: { name: 'Lean', startMonth: '2026-07', lines: [line(officeSupplies, '2026-09', 2500)] },
    })).toBe(plan);
    expect(await linesOf(plan)).toEqual([{ account_id: officeSupplies, month: '2026-09', amount: 2500 }]);
    expect(await ok('save_budget', {
      id: plan, budget: { name: 'Lean', startMonth: '2026-07', lines: [line(sales, '2026-10', 0)] },
    })).toBe(plan);
    expect(await linesOf(plan)).toEqual([]);
    expect(await select('SELECT name FROM budgets WHERE id = $1', [plan])).toEqual([{ name: 'Lean' }]);
    expect(await linesOf(other as number)).toEqual([{ account_id: officeSupplies, month: '2028-01', amount: 4500 }]);
  });

  test('deleting takes the budget with its lines; deleting it again changes nothing', async () => {
    const doomed = (await select("SELECT id FROM budgets WHERE start_month = '2027-07'"))[0].id as number;
    expect(await ok('delete_budget', { id: doomed })).toBeNull();
    expect(await select('SELECT COUNT(*) AS n FROM budget_lines WHERE budget_id = $1', [doomed])).toEqual([{ n: 0 }]);
    expect(await select('SELECT id FROM budgets')).toEqual([{ id: plan }]);
    expect(await ok('delete_budget', { id: doomed })).toBeNull();
    expect(await refused('delete_budget', { id: 'x' }))
      .toBe('invalid args `id` for command `delete_budget`: invalid type: string "x", expected i64');
  });
});
