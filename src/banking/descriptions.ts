// What matching and fingerprints make of a bank's description: the text
// without numbers and punctuation, the fingerprint that names a CSV line,
// and the check number a description carries.

// Lower case, store numbers ("#0456") and every other run of digits gone,
// only letters, "&", "'" and single blanks kept:
// "POS 1234 CORNER CAFE #0456" → "pos corner cafe".
export function normalizeDescription(text: string): string {
  return text
    .toLowerCase()
    .replace(/#\s*\d+/g, ' ')
    .replace(/\d+/g, ' ')
    .replace(/[^a-z&' ]+/g, ' ')
    .replace(/ +/g, ' ')
    .trim();
}

// How many lines of one file so far took each fingerprint key.
export type FingerprintCounts = Map<string, number>;

// The identity of a line from a file without bank ids: date, amount and
// normalised description, numbered within the file ("#1", "#2", …), so two
// identical rows of one file stay two lines while importing the same file
// again gives the same ids. `counts` holds the file's earlier lines.
export function csvFingerprint(date: string, amount: number, description: string, counts: FingerprintCounts): string {
  const key = `csv:${date}|${amount}|${normalizeDescription(description)}`;
  const n = (counts.get(key) ?? 0) + 1;
  counts.set(key, n);
  return `${key}#${n}`;
}

const CHECK_NUMBER = /^\s*(?:check|chk|ck)\.?\s*(?:(?:number|num|no\.?|#)\s*)?#?\s*(\d{1,10})\b/i;

// "CHECK #001234" → "1234", "Check 0" → "0", "DEPOSIT 1234" → null.
export function checkNumberFrom(description: string): string | null {
  const match = CHECK_NUMBER.exec(description);
  if (!match) return null;
  return match[1].replace(/^0+(?=\d)/, '');
}
