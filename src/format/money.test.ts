import { describe, expect, it } from 'vitest';
import { formatDollars, formatMoney, isMoneyExpression, parseMoney } from './money';

describe('parseMoney', () => {
  it.each([
    ['$1,234.5', 123450],
    ['1 000', 100000],
    ['12.345', null],
    ['(12.50)', -1250],
    ['-(12.50)', -1250],
    ['(5+3)', 800],
    ['-5', -500],
    ['+5', 500],
    ['.5', 50],
    ['5.', 500],
    ['.', null],
    ['', null],
    ['  $ ', null],
    ['10/3', 333],
    ['2/3', 67],
    ['0.005*1', 1],
    ['-0.005*1', -1],
    ['2x3', 600],
    ['2×3', 600],
    ['6÷4', 150],
    ['5/0', null],
    ['5+', null],
    ['(5', null],
    ['5a', null],
    ['1.005*2', 201],
    ['--5', null],
    ['12.50*3', 3750],
    ['1+2*3', 700],
    ['(1+2)*3', 900],
    ['10-4-3', 300],
    ['-0', 0],
    ['90071992547409.91', 9007199254740991],
    ['90071992547409.92', null],
    ['90071992547409.91+1', null],
  ])('%j gives %j', (input, cents) => {
    expect(parseMoney(input)).toBe(cents);
  });

  it('never gives negative zero', () => {
    expect(Object.is(parseMoney('(0)'), 0)).toBe(true);
    expect(Object.is(parseMoney('-0.001*1'), 0)).toBe(true);
  });
});

describe('isMoneyExpression', () => {
  it.each([
    ['(12.50)', false],
    ['12.50', false],
    ['-5', false],
    ['5-3', true],
    ['(5)-1', true],
    ['-(5)', true],
    ['2x3', true],
  ])('%j is calculator text: %j', (text, expected) => {
    expect(isMoneyExpression(text)).toBe(expected);
  });
});

describe('formatMoney and formatDollars', () => {
  it.each([
    [0, true, '0.00'],
    [5, true, '0.05'],
    [-123456, true, '(1,234.56)'],
    [-123456, false, '-1,234.56'],
    [123456789, true, '1,234,567.89'],
    [100000, true, '1,000.00'],
  ])('formatMoney(%j, parens %j) is %j', (cents, parens, text) => {
    expect(formatMoney(cents, parens)).toBe(text);
  });

  it.each([
    [123456, '$1,234.56'],
    [-123456, '($1,234.56)'],
    [0, '$0.00'],
  ])('formatDollars(%j) is %j', (cents, text) => {
    expect(formatDollars(cents)).toBe(text);
  });

  it('round-trips through parseMoney', () => {
    for (const cents of [0, 7, -7, 99999, -123456789]) {
      expect(parseMoney(formatMoney(cents))).toBe(cents);
      expect(parseMoney(formatDollars(cents))).toBe(cents);
    }
  });
});
