// The product list's query, on its own so tests can run it against a real
// company file.
// Uncategorised products sort after every category; both orders ignore case.
export const LOAD_PRODUCTS_SQL = `
  SELECT p.*, a.name AS account_name,
         (SELECT COUNT(*) FROM splits s WHERE s.product_id = p.id) AS line_count
  FROM products p
  LEFT JOIN accounts a ON a.id = p.income_account_id
  ORDER BY p.category IS NULL, p.category COLLATE NOCASE, p.name COLLATE NOCASE`;
