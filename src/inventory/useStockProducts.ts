import { useEffect, useState } from 'react';
import type { StockProduct } from '../ui';
import { isStockKind, loadProducts } from './products';

// The products and materials a form's item lines can name; empty until they
// load, and when they can't be read (the form then simply offers no items).
export function useStockProducts(): StockProduct[] {
  const [products, setProducts] = useState<StockProduct[]>([]);
  useEffect(() => {
    let live = true;
    loadProducts().then(
      (rows) => live && setProducts(rows.filter((row) => isStockKind(row.kind))),
      () => live && setProducts([]),
    );
    return () => {
      live = false;
    };
  }, []);
  return products;
}
