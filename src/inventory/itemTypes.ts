// What the type column of another program's item list says about an item:
// a service, or a product that is or isn't counted in stock. The words are
// the ones the usual applications export: "Service", "Non-inventory",
// "Non-Inventory Part", "Inventory", "Inventory Part", "Inventory Assembly",
// "Stock", "Stock item" and the like.
import type { ProductKind } from './products';

export interface ItemType {
  // None when the type says nothing usable here ("Other Charge", "Bundle",
  // or no type column at all): a new item is then a plain product.
  kind: ProductKind | null;
  // Counted in stock by the program it comes from.
  stocked: boolean;
}

// Compared lower-cased with everything but letters and digits removed, so
// that "Non-Inventory Part", "non inventory" and "NonInventory" read alike.
const squeezed = (text: string) => text.toLowerCase().replace(/[^a-z0-9]/g, '');

const SERVICE = /^services?/;
// Tried before the stocked words, which every one of these contains.
const NOT_STOCKED = /^(non|not)(inventory|stock)/;
const STOCKED = /^(inventory|stock)/;
const PRODUCT = /^(product|goods)/;

export function typeOfItem(text: string): ItemType {
  const type = squeezed(text);
  if (SERVICE.test(type)) return { kind: 'service', stocked: false };
  if (NOT_STOCKED.test(type)) return { kind: 'product', stocked: false };
  if (STOCKED.test(type)) return { kind: 'product', stocked: true };
  if (PRODUCT.test(type)) return { kind: 'product', stocked: false };
  return { kind: null, stocked: false };
}
