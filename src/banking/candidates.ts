// What a waiting line may already be in the books as: a transaction of the
// same amount near its date, two lines of one day that together make one
// transaction, several customer payments deposited together, or the same
// bank transaction handled earlier from another source. Also which open
// invoices or bills an amount pays. All of it over data already loaded, in
// time proportional to (lines + candidates) × log: candidates are kept by
// amount and searched by date.
import { formatDate, formatMoney } from '../format';
import { dayNumber, lowerBound } from './days';
import { normalizeDescription } from './descriptions';
import type { BankLine, Candidate, OpenDocument } from './types';

type Line = Pick<BankLine, 'id' | 'date' | 'amount' | 'description'>;

// Where a line came from, as the matching notes name it.
export type LineSource = 'download' | 'ofx' | 'file';

// Lines of the bank feed and of the online payments download are both
// downloads: neither comes from a file the user could import again.
export function lineSource(externalId: string): LineSource {
  if (externalId.startsWith('plaid:') || externalId.startsWith('stripe:')) return 'download';
  if (externalId.startsWith('ofx:')) return 'ofx';
  return 'file';
}

export const SOURCE_WORDS: Readonly<Record<LineSource, string>> = {
  download: 'the bank download',
  ofx: 'an OFX/QFX file',
  file: 'your imported file',
};

// The candidate of exactly the line's amount closest in days, within the
// limit; on equal distance the earlier in the list.
export function closestSameAmount(line: Pick<Line, 'date' | 'amount'>, candidates: readonly Candidate[], maxDays = 10): Candidate | null {
  const day = dayNumber(line.date);
  let best: Candidate | null = null;
  let bestDistance = Infinity;
  for (const candidate of candidates) {
    if (candidate.amount !== line.amount) continue;
    const distance = Math.abs(dayNumber(candidate.date) - day);
    if (distance <= maxDays && distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// Candidates of one amount in date order (then list order). Taken ones are
// skipped through links that jump over them, so a search stays near-constant
// however many were taken.
class AmountBucket {
  readonly items: { candidate: Candidate; day: number; order: number }[] = [];
  private next: number[] = [];
  private previous: number[] = [];

  seal(): void {
    this.items.sort((a, b) => a.day - b.day || a.order - b.order);
    this.next = this.items.map((_, i) => i);
    this.previous = this.items.map((_, i) => i);
  }

  // The first item still in the pool at or after i (items.length: none).
  private right(i: number): number {
    const end = this.items.length;
    let root = i;
    while (root < end && this.next[root] !== root) root = this.next[root];
    for (let k = i; k < end && this.next[k] !== k; ) {
      const up = this.next[k];
      this.next[k] = root;
      k = up;
    }
    return root;
  }

  // The last item still in the pool at or before i (-1: none).
  private left(i: number): number {
    let root = i;
    while (root >= 0 && this.previous[root] !== root) root = this.previous[root];
    for (let k = i; k >= 0 && this.previous[k] !== k; ) {
      const up = this.previous[k];
      this.previous[k] = root;
      k = up;
    }
    return root;
  }

  take(i: number): void {
    this.next[i] = i + 1;
    this.previous[i] = i - 1;
  }

  // The index of the closest item within maxDays of the day (on equal
  // distance the earlier in the list), or -1.
  closest(day: number, maxDays: number): number {
    const dayOf = (item: { day: number }) => item.day;
    const after = this.right(lowerBound(this.items, day, dayOf));
    const lastBefore = this.left(lowerBound(this.items, day, dayOf) - 1);
    // Of the items on that earlier day, the first in the list.
    const before = lastBefore < 0 ? -1 : this.right(lowerBound(this.items, this.items[lastBefore].day, dayOf));
    const distance = (i: number) => (i < 0 || i >= this.items.length ? Infinity : Math.abs(this.items[i].day - day));
    const [a, b] = [distance(before), distance(after)];
    const best = a < b ? before : b < a ? after : this.items[before]?.order < this.items[after]?.order ? before : after;
    return distance(best) <= maxDays ? best : -1;
  }
}

class CandidatePool {
  private readonly buckets = new Map<number, AmountBucket>();
  private readonly places = new Map<number, { bucket: AmountBucket; index: number }>();

  constructor(candidates: readonly Candidate[]) {
    candidates.forEach((candidate, order) => {
      let bucket = this.buckets.get(candidate.amount);
      if (!bucket) this.buckets.set(candidate.amount, (bucket = new AmountBucket()));
      bucket.items.push({ candidate, day: dayNumber(candidate.date), order });
    });
    for (const bucket of this.buckets.values()) {
      bucket.seal();
      bucket.items.forEach((item, index) => this.places.set(item.candidate.splitId, { bucket, index }));
    }
  }

  // Takes the closest candidate of the amount within maxDays of the date.
  takeClosest(amount: number, date: string, maxDays: number): Candidate | null {
    const bucket = this.buckets.get(amount);
    if (!bucket) return null;
    const i = bucket.closest(dayNumber(date), maxDays);
    if (i < 0) return null;
    bucket.take(i);
    return bucket.items[i].candidate;
  }

  remove(candidate: Candidate): void {
    const place = this.places.get(candidate.splitId);
    place?.bucket.take(place.index);
  }
}

const byDateThenId = (a: Line, b: Line) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.id - b.id);
const sign = (amount: number) => Math.sign(amount);

// Payments that may have been deposited together, newest first and then
// largest first, skipping those already taken.
class PaymentPool {
  private readonly items: { candidate: Candidate; day: number }[];
  private readonly taken = new Set<number>();

  constructor(candidates: readonly Candidate[]) {
    this.items = candidates
      .filter((c) => c.kind === 'payment' && c.amount > 0)
      .map((candidate) => ({ candidate, day: dayNumber(candidate.date) }))
      .sort((a, b) => b.day - a.day || b.candidate.amount - a.candidate.amount);
  }

  // Up to 16 payments below the amount, dated 0 to 10 days before the day.
  eligible(day: number, below: number): Candidate[] {
    const found: Candidate[] = [];
    // The list runs newest first: start at the first payment on or before the day.
    for (let i = lowerBound(this.items, -day, (item) => -item.day); i < this.items.length && found.length < 16; i++) {
      const { candidate, day: paid } = this.items[i];
      if (paid < day - 10) break;
      if (!this.taken.has(candidate.splitId) && candidate.amount < below) found.push(candidate);
    }
    return found;
  }

  take(candidate: Candidate): void {
    this.taken.add(candidate.splitId);
  }
}

// The one set of at least two amounts (largest first) that adds up to the
// target, found depth first; none when there is none or more than one.
function oneExactSubset(amounts: readonly number[], target: number): number[] | null {
  const after = amounts.map((_, i) => amounts.slice(i).reduce((a, b) => a + b, 0));
  const answers: number[][] = [];
  const chosen: number[] = [];
  const search = (start: number, remaining: number): void => {
    for (let i = start; i < amounts.length && answers.length < 2; i++) {
      if (amounts[i] > remaining) continue;
      if (after[i] < remaining) return;
      chosen.push(i);
      if (amounts[i] === remaining) {
        if (chosen.length >= 2) answers.push([...chosen]);
      } else search(i + 1, remaining - amounts[i]);
      chosen.pop();
    }
  };
  search(0, target);
  return answers.length === 1 ? answers[0] : null;
}

function groupFrom(line: Line, pool: PaymentPool): Candidate[] | null {
  if (line.amount <= 0) return null;
  const members = pool.eligible(dayNumber(line.date), line.amount);
  members.sort((a, b) => b.amount - a.amount);
  const chosen = oneExactSubset(
    members.map((m) => m.amount),
    line.amount,
  );
  return chosen ? chosen.map((i) => members[i]) : null;
}

// One deposit of several customer payments: exactly one set of two or more
// payments dated 0 to 10 days before the line that adds up to it.
export function depositGroup(line: Line, candidates: readonly Candidate[]): Candidate[] | null {
  return groupFrom(line, new PaymentPool(candidates));
}

export const findDepositGroup = depositGroup;

function asGroup(members: Candidate[]): Candidate {
  return { ...members[0], group: members, label: members.map((m) => m.label).join(', ') };
}

// The match candidate of each waiting line: singles first (closest of the
// same amount within 10 days), then pairs of same-day lines with the same
// text and sign, then deposit groups. Each candidate goes to one line (a
// pair's to both of its lines).
export function matchCandidates(lines: readonly Line[], candidates: readonly Candidate[]): Map<number, Candidate> {
  const pool = new CandidatePool(candidates);
  const ordered = [...lines].sort(byDateThenId);
  const found = new Map<number, Candidate>();
  for (const line of ordered) {
    const hit = pool.takeClosest(line.amount, line.date, 10);
    if (hit) found.set(line.id, hit);
  }

  // Pairs: later lines of the same day, with the same sign and text.
  const byDay = new Map<string, Line[]>();
  for (const line of ordered) {
    if (found.has(line.id)) continue;
    const day = byDay.get(line.date);
    if (day) day.push(line);
    else byDay.set(line.date, [line]);
  }
  const normal = new Map<number, string>();
  const textOf = (line: Line) => {
    let text = normal.get(line.id);
    if (text === undefined) normal.set(line.id, (text = normalizeDescription(line.description)));
    return text;
  };
  for (const day of byDay.values()) {
    for (let i = 0; i < day.length; i++) {
      const first = day[i];
      if (found.has(first.id)) continue;
      for (let j = i + 1; j < day.length; j++) {
        const second = day[j];
        if (found.has(second.id) || sign(second.amount) !== sign(first.amount) || textOf(second) !== textOf(first)) continue;
        const hit = pool.takeClosest(first.amount + second.amount, first.date, 10);
        if (!hit) continue;
        const pair: Candidate = { ...hit, lines: [first.id, second.id] };
        found.set(first.id, pair);
        found.set(second.id, pair);
        break;
      }
    }
  }

  const payments = new PaymentPool(candidates);
  for (const candidate of found.values()) payments.take(candidate);
  for (const line of ordered) {
    if (found.has(line.id)) continue;
    const members = groupFrom(line, payments);
    if (!members) continue;
    for (const member of members) {
      payments.take(member);
      pool.remove(member);
    }
    found.set(line.id, asGroup(members));
  }
  return found;
}

export const matchLines = matchCandidates;

// The transactions a line's match links it to: a group's members in group
// order (the first is the one the line keeps), else its one transaction.
export function matchTargets(match: Pick<Candidate, 'transactionId' | 'group'>): number[] {
  return match.group ? match.group.map((member) => member.transactionId) : [match.transactionId];
}

type SourcedLine = Line & { external_id: string };

// Waiting lines (without a match candidate) that duplicate a line already
// handled from another source: equal amounts at most `maxDays` apart, the
// closest pairs first, each line in one pair at most.
export function duplicateCandidates<W extends SourcedLine, H extends SourcedLine>(
  waiting: readonly W[],
  handled: readonly H[],
  maxDays = 5,
): Map<number, H> {
  const byAmount = new Map<number, { line: H; day: number }[]>();
  for (const line of handled) {
    const list = byAmount.get(line.amount) ?? [];
    list.push({ line, day: dayNumber(line.date) });
    byAmount.set(line.amount, list);
  }
  for (const list of byAmount.values()) list.sort((a, b) => a.day - b.day);

  const pairs: { waiting: W; handled: H; gap: number }[] = [];
  for (const line of waiting) {
    const list = byAmount.get(line.amount);
    if (!list) continue;
    const day = dayNumber(line.date);
    const source = lineSource(line.external_id);
    for (let i = lowerBound(list, day - maxDays, (item) => item.day); i < list.length && list[i].day <= day + maxDays; i++)
      if (lineSource(list[i].line.external_id) !== source) pairs.push({ waiting: line, handled: list[i].line, gap: Math.abs(list[i].day - day) });
  }
  pairs.sort((a, b) => a.gap - b.gap || (a.waiting.date < b.waiting.date ? -1 : a.waiting.date > b.waiting.date ? 1 : a.waiting.id - b.waiting.id));

  const found = new Map<number, H>();
  const taken = new Set<number>();
  for (const pair of pairs) {
    if (found.has(pair.waiting.id) || taken.has(pair.handled.id)) continue;
    found.set(pair.waiting.id, pair.handled);
    taken.add(pair.handled.id);
  }
  return found;
}

export interface DocumentPayment {
  invoiceId: number;
  amount: number;
}

// Which open documents a payment pays: the first one owing exactly the
// amount; else among the first 16 owing less, the subset (in bit-mask order)
// with the fewest documents that adds up to it; each paid in full.
export function documentsForAmount(amount: number, documents: readonly OpenDocument[]): DocumentPayment[] | null {
  const exact = documents.find((d) => d.open === amount);
  if (exact) return [{ invoiceId: exact.id, amount: exact.open }];
  const smaller = documents.filter((d) => d.open > 0 && d.open < amount).slice(0, 16);
  const sums = new Array<number>(1 << smaller.length).fill(0);
  let best = 0;
  let bestSize = Infinity;
  for (let mask = 1; mask < sums.length; mask++) {
    const low = mask & -mask;
    sums[mask] = sums[mask ^ low] + smaller[31 - Math.clz32(low)].open;
    if (sums[mask] !== amount) continue;
    let size = 0;
    for (let m = mask; m; m &= m - 1) size++;
    if (size < bestSize) [best, bestSize] = [mask, size];
  }
  if (best === 0) return null;
  return smaller.filter((_, k) => best & (1 << k)).map((d) => ({ invoiceId: d.id, amount: d.open }));
}

export const applicationsForAmount = documentsForAmount;

// Open invoices or bills, kept by payee and by amount owed, with the
// document search remembered per payee and amount: a screen of lines asks
// the same questions many times.
export class OpenDocumentIndex {
  private readonly byPayee = new Map<number, OpenDocument[]>();
  private readonly byOpen = new Map<number, OpenDocument[]>();
  private readonly paid = new Map<string, DocumentPayment[] | null>();

  constructor(readonly documents: readonly OpenDocument[]) {
    const add = <K>(map: Map<K, OpenDocument[]>, key: K, document: OpenDocument) => {
      const list = map.get(key);
      if (list) list.push(document);
      else map.set(key, [document]);
    };
    for (const document of documents) {
      if (document.payee_id !== null) add(this.byPayee, document.payee_id, document);
      add(this.byOpen, document.open, document);
    }
  }

  ofPayee(payeeId: number): readonly OpenDocument[] {
    return this.byPayee.get(payeeId) ?? [];
  }

  // documentsForAmount over one payee's documents, remembered.
  paying(payeeId: number, amount: number): DocumentPayment[] | null {
    const key = `${payeeId}|${amount}`;
    if (!this.paid.has(key)) this.paid.set(key, documentsForAmount(amount, this.ofPayee(payeeId)));
    return this.paid.get(key) ?? null;
  }

  // The one document of any payee owing exactly the line's absolute amount,
  // dated on or before the line; none when there are several.
  ofAmount(line: Pick<Line, 'date' | 'amount'>): OpenDocument | null {
    const owing = (this.byOpen.get(Math.abs(line.amount)) ?? []).filter((d) => d.date <= line.date);
    return owing.length === 1 ? owing[0] : null;
  }
}

export function openDocumentOfAmount(line: Pick<Line, 'date' | 'amount'>, documents: OpenDocumentIndex): OpenDocument | null {
  return documents.ofAmount(line);
}

export const singleOpenDocument = openDocumentOfAmount;

const money = (cents: number) => formatMoney(Math.abs(cents));

// The note under a waiting line with a match candidate, and its hover text.
export function candidateNote(
  line: Pick<Line, 'id'>,
  candidate: Candidate,
  lines: ReadonlyMap<number, Pick<Line, 'amount'>>,
): { text: string; title?: string } {
  if (candidate.lines) {
    const other = lines.get(candidate.lines[0] === line.id ? candidate.lines[1] : candidate.lines[0]);
    return {
      text: `With the ${money(other?.amount ?? 0)} line, matches ${candidate.label} on ${formatDate(candidate.date)}`,
      title: 'Two lines on the same day that add up to it, like a paycheck deposited to two accounts',
    };
  }
  if (candidate.group)
    return {
      text: `Matches ${candidate.group.length} payments together: ${candidate.label}`,
      title: candidate.group.map((m) => `${m.label}, ${formatDate(m.date)}, ${money(m.amount)}`).join('\n'),
    };
  return { text: `Matches ${candidate.label} on ${formatDate(candidate.date)}` };
}

// The note under a waiting line that duplicates a handled one; `linked` is
// what the handled line became in the books.
export function duplicateNote(handled: SourcedLine & { linked?: string }): { text: string; title: string } {
  const name = handled.linked || handled.description;
  return {
    text: `Same as ${name} from ${SOURCE_WORDS[lineSource(handled.external_id)]}, ${formatDate(handled.date)}`,
    title: `Already in your books as “${handled.description}”. Merging keeps the bank's text on it.`,
  };
}
