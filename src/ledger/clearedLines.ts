// Which lines of an account cleared the bank, and on what day. Bank lines
// that were added as or matched to transactions tie those transactions'
// lines on the same account into groups: a bank line matched to two
// payments, or a transaction tied to two bank lines, puts all of them in one
// group. A group whose bank amounts add up to its lines' amounts clears
// every one of its lines, on the latest day among its bank lines; a group
// whose sums differ clears nothing.
//
// The groups are the connected parts of the bank-line-to-transaction ties,
// worked out in the database. Given a JSON array of split ids (`seeds`), only
// the groups that reach those lines are looked at, by following the ties out
// from them through the indexes, so a register page costs what its own lines
// cost whatever the account's size. (The CROSS JOINs keep that order: left
// to itself the planner walks every tied bank line of the account for each
// transaction reached.)

const TIED = "b.status IN ('added', 'matched')";

function allTies(account: string): string {
  return `tie(b, t) AS (
      SELECT b.id, b.transaction_id FROM bank_lines b
       WHERE b.account_id = ${account} AND ${TIED} AND b.transaction_id IS NOT NULL
      UNION
      SELECT m.bank_line_id, m.transaction_id FROM bank_line_matches m JOIN bank_lines b ON b.id = m.bank_line_id
       WHERE b.account_id = ${account} AND ${TIED})`;
}

// The bank lines and transactions reachable from the seed lines, then the
// ties among them.
function seededTies(account: string, seeds: string): string {
  return `near(kind, id) AS (
      SELECT 't', s.transaction_id FROM splits s WHERE s.id IN (SELECT value FROM json_each(${seeds}))
      UNION
      SELECT 'b', b.id FROM near n JOIN bank_lines b ON b.transaction_id = n.id
       WHERE n.kind = 't' AND b.account_id = ${account} AND ${TIED}
      UNION
      SELECT 'b', b.id FROM near n CROSS JOIN bank_line_matches m ON m.transaction_id = n.id CROSS JOIN bank_lines b ON b.id = m.bank_line_id
       WHERE n.kind = 't' AND b.account_id = ${account} AND ${TIED}
      UNION
      SELECT 't', b.transaction_id FROM near n JOIN bank_lines b ON b.id = n.id
       WHERE n.kind = 'b' AND b.transaction_id IS NOT NULL
      UNION
      SELECT 't', m.transaction_id FROM near n JOIN bank_line_matches m ON m.bank_line_id = n.id WHERE n.kind = 'b'),
    tie(b, t) AS (
      SELECT b.id, b.transaction_id FROM near n JOIN bank_lines b ON b.id = n.id
       WHERE n.kind = 'b' AND b.transaction_id IS NOT NULL
      UNION
      SELECT m.bank_line_id, m.transaction_id FROM near n JOIN bank_line_matches m ON m.bank_line_id = n.id WHERE n.kind = 'b')`;
}

// Rows (split_id, bank_date) of the account's cleared lines. `account` and
// `seeds` are the placeholders the caller binds.
export function clearedLinesSql(account: string, seeds: string | null): string {
  return `WITH RECURSIVE
    ${seeds === null ? allTies(account) : seededTies(account, seeds)},
    edge(b, t, s, amount) AS MATERIALIZED (
      SELECT tie.b, tie.t, s.id, s.amount FROM tie JOIN splits s ON s.transaction_id = tie.t AND s.account_id = ${account}),
    reach(root, b) AS (
      SELECT b, b FROM edge
      UNION
      SELECT r.root, e2.b FROM reach r JOIN edge e1 ON e1.b = r.b JOIN edge e2 ON e2.t = e1.t),
    label(b, root) AS MATERIALIZED (SELECT b, MIN(root) FROM reach GROUP BY b),
    bank_side(root, total, day) AS (
      SELECT l.root, SUM(bl.amount), MAX(bl.date) FROM label l JOIN bank_lines bl ON bl.id = l.b GROUP BY l.root),
    line(root, s, amount) AS MATERIALIZED (
      SELECT DISTINCT l.root, e.s, e.amount FROM edge e JOIN label l ON l.b = e.b),
    line_side(root, total) AS (SELECT root, SUM(amount) FROM line GROUP BY root)
  SELECT line.s AS split_id, bank_side.day AS bank_date
    FROM line JOIN bank_side ON bank_side.root = line.root JOIN line_side ON line_side.root = line.root
   WHERE bank_side.total = line_side.total`;
}
