// The sales lines of the Sales report: each invoice, sales receipt or credit
// line naming a product, with its date, quantity and amount (income positive).
import { selectRows } from '../db';

export interface SalesLine {
  productId: number;
  date: string;
  quantity: number;
  amount: number;
}

export function salesLines(from: string, to: string): Promise<SalesLine[]> {
  return selectRows<SalesLine>(
    `SELECT s.product_id AS productId, t.date,
            CASE WHEN t.kind = 'credit_memo' THEN -ABS(COALESCE(s.quantity, 1)) ELSE COALESCE(s.quantity, 1) END AS quantity,
            -s.amount AS amount
     FROM splits s JOIN transactions t ON t.id = s.transaction_id
     JOIN accounts a ON a.id = s.account_id AND a.type = 'income'
     WHERE s.product_id IS NOT NULL AND t.kind IN ('invoice', 'sales_receipt', 'credit_memo')
       AND t.date >= $1 AND t.date <= $2
     ORDER BY s.product_id, t.date`,
    [from, to],
  );
}
