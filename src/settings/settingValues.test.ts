import { describe, expect, it } from 'vitest';
import { logoCanvasSize } from './logoImage';
import {
  DAYS_MESSAGE,
  estimateChoiceLabel,
  estimateSettingChanges,
  expiryDaysValue,
  inventoryOnPhrase,
  invoiceSettingChanges,
  logoSizeReadout,
  storedCostCheck,
} from './settingValues';

describe('logoCanvasSize', () => {
  it.each([
    ['a wide logo to the width', 1600, 300, 800, 150],
    ['a tall logo to the height', 400, 1200, 100, 300],
    ['both limits: the tighter one wins', 2000, 1000, 600, 300],
    ['a small logo is never enlarged', 120, 40, 120, 40],
    ['exactly the limits', 800, 300, 800, 300],
    ['a sliver keeps at least one pixel', 100000, 10, 800, 1],
    ['a fraction of a pixel rounds', 1000, 333, 800, 266],
  ])('shrinks %s', (_, width, height, outWidth, outHeight) => {
    expect(logoCanvasSize(width, height)).toEqual({ width: outWidth, height: outHeight });
  });
});

describe('invoice settings', () => {
  const fields = {
    logo: 'data:image/png;base64,AAAA',
    logoSize: 120,
    showName: false,
    emailSignature: '  Thanks!\nAcme  ',
    invoiceFooter: ' Net 30 ',
    statementFooter: '',
  };

  it('writes each key in order, trimmed, with blanks as null', () => {
    expect(invoiceSettingChanges(fields)).toEqual([
      ['invoice_logo', 'data:image/png;base64,AAAA'],
      ['invoice_show_name', '0'],
      ['invoice_logo_size', '120'],
      ['email_signature', 'Thanks!\nAcme'],
      ['invoice_footer', 'Net 30'],
      ['statement_footer', null],
    ]);
  });

  it('saves the defaults as null: no logo, size 90, the name shown', () => {
    const changes = new Map(invoiceSettingChanges({ ...fields, logo: null, logoSize: 90, showName: true }));
    expect([changes.get('invoice_logo'), changes.get('invoice_logo_size'), changes.get('invoice_show_name')]).toEqual([null, null, null]);
  });

  it.each([
    [90, { width: 1600, height: 300 }, '480 × 90 px'],
    [135, { width: 800, height: 150 }, '720 × 135 px'],
    [40, { width: 3, height: 7 }, '17 × 40 px'],
    [90, null, '90 px'],
  ])('reads out the printed size at %i px', (height, natural, text) => {
    expect(logoSizeReadout(height, natural)).toBe(text);
  });
});

describe('estimate settings', () => {
  it.each([
    ['', null],
    ['  ', null],
    ['30', '30'],
    [' 14 ', '14'],
    ['007', '7'],
    ['1', '1'],
  ])('takes %j days as %j', (text, value) => {
    expect(expiryDaysValue(text)).toBe(value);
  });

  it.each(['0', '1.5', '-3', 'thirty', '1e2', '00'])('refuses %j days', (text) => {
    expect(() => expiryDaysValue(text)).toThrow(DAYS_MESSAGE);
  });

  it('writes the name (null for Estimate), the days and the footer', () => {
    expect(estimateSettingChanges({ name: 'Quote', expiryDays: '45', footer: ' Good for 45 days. ' })).toEqual([
      ['estimate_name', 'Quote'],
      ['estimate_expiry_days', '45'],
      ['estimate_footer', 'Good for 45 days.'],
    ]);
    expect(estimateSettingChanges({ name: 'Estimate', expiryDays: '', footer: '' })).toEqual([
      ['estimate_name', null],
      ['estimate_expiry_days', null],
      ['estimate_footer', null],
    ]);
  });

  it('refuses bad days before anything would be written', () => {
    expect(() => estimateSettingChanges({ name: 'Quote', expiryDays: '0', footer: '' })).toThrow(DAYS_MESSAGE);
  });

  it.each([
    ['Estimate', 'Estimates (E-1001)'],
    ['Proposal', 'Proposals (P-1001)'],
    ['Bid', 'Bids (B-1001)'],
  ])('labels %s as %s', (name, label) => {
    expect(estimateChoiceLabel(name)).toBe(label);
  });
});

describe('books settings', () => {
  it.each([
    [undefined, '6'],
    ['3', '3'],
    ['12', '12'],
    ['0', '0'],
    ['7', '6'],
  ])('starts the cost reminder at %j as %j', (stored, shown) => {
    expect(storedCostCheck(stored)).toBe(shown);
  });

  it.each([
    [[], 'inventory tracking on'],
    [['an Inventory Asset account'], 'inventory tracking on (added an Inventory Asset account)'],
    [
      ['an Inventory Asset account', 'a Cost of Goods Sold account'],
      'inventory tracking on (added an Inventory Asset account and a Cost of Goods Sold account)',
    ],
  ])('reports turning inventory on with %j added', (added, phrase) => {
    expect(inventoryOnPhrase(added)).toBe(phrase);
  });
});
