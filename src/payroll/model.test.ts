import { describe, expect, it } from 'vitest';
import {
  applyFica,
  describeRate,
  ficaTaxes,
  ficaWages,
  grossWages,
  hoursAmount,
  setEmployeeTax,
  setEmployerTax,
  wageBaseFor,
  type PaycheckSheet,
  type SheetEarning,
} from './model';

function sheet(earnings: Partial<SheetEarning>[], extra: Partial<PaycheckSheet> = {}): PaycheckSheet {
  return {
    employeeId: 1,
    name: 'Ann Lee',
    include: true,
    id: null,
    reference: '',
    earnings: earnings.map((e) => ({ payItemId: null, kind: 'hourly', label: 'Regular', rate: null, hours: '', amount: '', ...e })),
    employeeTaxes: {},
    employerTaxes: {},
    employeeEdited: [],
    employerEdited: [],
    deductions: [],
    ...extra,
  };
}

describe('describeRate', () => {
  it.each([
    [{ kind: 'hourly', rate: null }, 'varies'],
    [{ kind: 'hourly', rate: 2250 }, '$22.50/hr'],
    [{ kind: 'salary', rate: 5200000 }, '$52,000.00/yr'],
    [{ kind: 'bonus', rate: 50000 }, '$500.00 a paycheck'],
  ])('%o reads %s', (item, text) => {
    expect(describeRate(item)).toBe(text);
  });
});

describe('wageBaseFor', () => {
  it.each([
    [2020, 16860000],
    [2024, 16860000],
    [2025, 17610000],
    [2027, 19230000],
    [2031, 19230000],
  ])('%i uses %i cents', (year, base) => {
    expect(wageBaseFor(year)).toBe(base);
  });
});

describe('ficaTaxes', () => {
  // 2025 base 176,100.00; threshold 200,000.00.
  it.each([
    ['well below the base', 100000, 0, { ss: 6200, med: 1450, addl: 0 }],
    ['straddling the base: Social Security only up to it', 500000, 17410000, { ss: roundHalfUp(200000 * 0.062), med: 7250, addl: 0 }],
    ['already above the base: no Social Security on either side', 500000, 17610000, { ss: 0, med: 7250, addl: 0 }],
    ['halves round up (250 cents of wages give 15.5 → 16)', 250, 0, { ss: 16, med: 4, addl: 0 }],
  ])('%s', (_, wages, earlier, expected) => {
    const t = ficaTaxes(wages, earlier, 2025);
    expect(t.employee.social_security).toBe(expected.ss);
    expect(t.employer.social_security).toBe(expected.ss);
    expect(t.employer.medicare).toBe(expected.med);
    expect(t.employee.medicare).toBe(expected.med + expected.addl);
  });

  it('withholds Additional Medicare from the employee only, on the part above the threshold', () => {
    const t = ficaTaxes(500, 20000000 - 100, 2025);
    expect(t.employee.medicare).toBe(7 + 4);
    expect(t.employer.medicare).toBe(7);
  });
});

function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5);
}

describe('wages of a sheet', () => {
  it('never counts reimbursements, even ones marked taxed', () => {
    const s = sheet([{ amount: '1,000.00' }, { kind: 'reimbursement', label: 'Mileage', amount: '50.00' }]);
    expect(grossWages(s)).toBe(100000);
    expect(ficaWages(s)).toBe(100000);
  });

  it('is unknown when an amount does not read or is negative', () => {
    expect(grossWages(sheet([{ amount: '12x' }]))).toBeNull();
    expect(grossWages(sheet([{ amount: '-5' }]))).toBeNull();
    expect(ficaWages(sheet([{ amount: '100' }], { deductions: [{ label: 'Health', amount: 'abc', beforeFica: true }] }))).toBeNull();
  });

  it('takes before-FICA deductions off, never below zero', () => {
    const s = sheet([{ amount: '100.00' }], {
      deductions: [
        { label: 'Health', amount: '150.00', beforeFica: true },
        { label: '401(k)', amount: '10.00', beforeFica: false },
      ],
    });
    expect(ficaWages(s)).toBe(0);
    const filled = applyFica(s, 0, '2025-03-07');
    expect(filled.employeeTaxes).toEqual({ social_security: '', medicare: '' });
  });
});

describe('applyFica and typed amounts', () => {
  const base = sheet([{ amount: '1,000.00' }]);

  it('fills both sides from the wages and the earlier wages of the year', () => {
    const s = applyFica(base, 0, '2025-03-07');
    expect(s.employeeTaxes).toEqual({ social_security: '62.00', medicare: '14.50' });
    expect(s.employerTaxes).toEqual({ social_security: '62.00', medicare: '14.50' });
    expect(base.employeeTaxes).toEqual({}); // the sheet given is left as it was
  });

  it('leaves every amount alone when an earning does not read', () => {
    const s = applyFica({ ...base, employeeTaxes: { medicare: '1.00' }, earnings: [{ ...base.earnings[0], amount: 'ten' }] }, 0, '2025-03-07');
    expect(s.employeeTaxes).toEqual({ medicare: '1.00' });
  });

  it('keeps a typed withheld amount and copies it to the employer until that is typed too', () => {
    let s = setEmployeeTax(base, 'medicare', '20.00');
    expect(s.employerTaxes.medicare).toBe('20.00');
    s = applyFica(s, 0, '2025-03-07');
    expect(s.employeeTaxes).toEqual({ social_security: '62.00', medicare: '20.00' });
    expect(s.employerTaxes).toEqual({ social_security: '62.00', medicare: '20.00' });

    s = setEmployerTax(s, 'medicare', '14.50');
    s = setEmployeeTax(s, 'medicare', '21.00');
    s = applyFica(s, 0, '2025-03-07');
    expect(s.employeeTaxes.medicare).toBe('21.00');
    expect(s.employerTaxes.medicare).toBe('14.50');
    expect(s.employeeEdited).toEqual(['medicare']);
    expect(s.employerEdited).toEqual(['medicare']);
  });

  it('marks no edit for taxes other than Social Security and Medicare', () => {
    const s = setEmployerTax(setEmployeeTax(base, 'federal_income', '80.00'), 'futa', '6.00');
    expect(s.employeeEdited).toEqual([]);
    expect(s.employerEdited).toEqual([]);
    expect(s.employerTaxes).toEqual({ futa: '6.00' });
  });
});

describe('hoursAmount', () => {
  it.each([
    ['40', 2250, 90000],
    ['1.15', 100, 115],
    ['7.5', 1333, 9998],
    ['', 2250, null],
    ['lots', 2250, null],
    ['40', null, null],
  ])('%s hours at %s', (hours, rate, cents) => {
    expect(hoursAmount(hours, rate)).toBe(cents);
  });
});
