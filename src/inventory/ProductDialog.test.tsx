import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fakeBackEnd } from '../testing/fakeBackEnd';
import { ProductDialog } from './ProductDialog';
import type { ProductKind } from './products';

// The dialog is modal: its content is outside the accessibility tree that
// jsdom computes for the page behind it.
const hidden = { hidden: true };
const taxCategory = () => (screen.getByRole('combobox', { name: /^Tax category/, ...hidden }) as HTMLSelectElement).selectedOptions[0].text;
const chargesTax = () => (screen.getByRole('checkbox', { name: 'Charge sales tax on it', ...hidden }) as HTMLInputElement).checked;
const chooseKind = (label: string) => fireEvent.click(screen.getByRole('radio', { name: label, ...hidden }));

function newItem(initialKind: ProductKind | null = null) {
  fakeBackEnd({});
  render(<ProductDialog product={null} initialKind={initialKind} accounts={[]} categories={[]} onClose={() => undefined} />);
}

describe('a new item takes the tax defaults of its kind', () => {
  it('a service is taxed as a service and not charged sales tax; back to a product, the goods defaults return', () => {
    newItem();
    expect([taxCategory(), chargesTax()]).toEqual(['General goods', true]);
    chooseKind('Service');
    expect([taxCategory(), chargesTax()]).toEqual(['Services', false]);
    chooseKind('Product');
    expect([taxCategory(), chargesTax()]).toEqual(['General goods', true]);
  });

  it('starts with the service defaults when a service is asked for', () => {
    newItem('service');
    expect([taxCategory(), chargesTax()]).toEqual(['Services', false]);
  });

  it.each([['20010', 'Clothing'], ['other', 'Other code…']])('keeps what the user chose: a box ticked by hand and the code %s stay', (code, label) => {
    newItem();
    const box = screen.getByRole('checkbox', { name: 'Charge sales tax on it', ...hidden });
    fireEvent.click(box);
    fireEvent.click(box);
    fireEvent.change(screen.getByRole('combobox', { name: /^Tax category/, ...hidden }), { target: { value: code } });
    chooseKind('Service');
    expect([taxCategory(), chargesTax()]).toEqual([label, true]);
  });
});
