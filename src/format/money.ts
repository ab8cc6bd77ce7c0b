// Money is an integer number of cents. Fields accept what people type: a
// dollar sign, thousands commas, blanks, parentheses or a minus for a
// negative amount, and calculator text such as 12.50*3, which is evaluated
// with exact fractions and only then rounded to cents.
//
// Every parser answers null rather than throwing; callers word their own
// messages.

const MAX_CENTS = BigInt(Number.MAX_SAFE_INTEGER);

// A parenthesised plain number such as (12.50) is a negative amount, not a
// calculation.
const PARENTHESISED_NUMBER = /^\(\d*(?:\.\d*)?\)$/;
const PLAIN_AMOUNT = /^(\d*)(?:\.(\d{0,2}))?$/;

export function parseMoney(text: string): number | null {
  const cleaned = text.trim().replace(/[$,\s]/g, '');
  if (cleaned === '') return null;
  if (isMoneyExpression(cleaned)) return evaluateMoneyExpression(cleaned);

  let rest = cleaned;
  let negative = false;
  if (rest.startsWith('(') && rest.endsWith(')')) {
    negative = true;
    rest = rest.slice(1, -1);
  }
  if (rest.startsWith('-')) {
    negative = !negative;
    rest = rest.slice(1);
  }
  const match = PLAIN_AMOUNT.exec(rest);
  if (!match) return null;
  const whole = match[1];
  const decimals = match[2] ?? '';
  if (whole === '' && decimals === '') return null;
  const cents = BigInt(whole || '0') * 100n + BigInt(decimals.padEnd(2, '0'));
  if (cents > MAX_CENTS) return null;
  const value = Number(cents);
  return negative && value !== 0 ? -value : value;
}

export function isMoneyExpression(cleaned: string): boolean {
  if (PARENTHESISED_NUMBER.test(cleaned)) return false;
  if (/[+*/x×÷()]/.test(cleaned)) return true;
  return /[\d.)]-/.test(cleaned);
}

// An exact rational number: numerator over a positive denominator, reduced.
interface Fraction {
  n: bigint;
  d: bigint;
}

function gcd(a: bigint, b: bigint): bigint {
  let x = a < 0n ? -a : a;
  let y = b < 0n ? -b : b;
  while (y !== 0n) [x, y] = [y, x % y];
  return x;
}

function fraction(n: bigint, d: bigint): Fraction {
  if (d < 0n) {
    n = -n;
    d = -d;
  }
  const g = gcd(n, d) || 1n;
  return { n: n / g, d: d / g };
}

const add = (a: Fraction, b: Fraction) => fraction(a.n * b.d + b.n * a.d, a.d * b.d);
const subtract = (a: Fraction, b: Fraction) => fraction(a.n * b.d - b.n * a.d, a.d * b.d);
const multiply = (a: Fraction, b: Fraction) => fraction(a.n * b.n, a.d * b.d);

function numberFraction(token: string): Fraction {
  const [whole, decimals = ''] = token.split('.');
  return fraction(BigInt((whole || '0') + decimals), 10n ** BigInt(decimals.length));
}

const TOKEN = /\d+\.?\d*|\.\d+|[+\-*/()]|./gs;

// Recursive descent over the tokens; any syntax fault or a division by zero
// throws, and the caller turns that into null.
class ExpressionParser {
  private position = 0;

  constructor(private readonly tokens: string[]) {}

  parse(): Fraction {
    const value = this.expression();
    if (this.position < this.tokens.length) throw new Error('left over');
    return value;
  }

  private peek(): string | undefined {
    return this.tokens[this.position];
  }

  private expression(): Fraction {
    let value = this.term();
    for (let op = this.peek(); op === '+' || op === '-'; op = this.peek()) {
      this.position += 1;
      const right = this.term();
      value = op === '+' ? add(value, right) : subtract(value, right);
    }
    return value;
  }

  private term(): Fraction {
    let value = this.factor();
    for (let op = this.peek(); op === '*' || op === '/'; op = this.peek()) {
      this.position += 1;
      const right = this.factor();
      if (op === '*') {
        value = multiply(value, right);
      } else {
        if (right.n === 0n) throw new Error('division by zero');
        value = fraction(value.n * right.d, value.d * right.n);
      }
    }
    return value;
  }

  private factor(): Fraction {
    const token = this.peek();
    if (token === undefined) throw new Error('missing operand');
    this.position += 1;
    if (token === '-') {
      const value = this.factor();
      return { n: -value.n, d: value.d };
    }
    if (token === '+') return this.factor();
    if (token === '(') {
      const value = this.expression();
      if (this.peek() !== ')') throw new Error('missing )');
      this.position += 1;
      return value;
    }
    if (/^(?:\d|\.\d)/.test(token)) return numberFraction(token);
    throw new Error('unexpected token');
  }
}

export function evaluateMoneyExpression(cleaned: string): number | null {
  const normalised = cleaned.replace(/[×x]/g, '*').replace(/÷/g, '/');
  const tokens = normalised.match(TOKEN) ?? [];
  let value: Fraction;
  try {
    value = new ExpressionParser(tokens).parse();
  } catch {
    return null;
  }
  return fractionToCents(value);
}

// value × 100, rounded to the nearest cent with halves away from zero.
function fractionToCents(value: Fraction): number | null {
  const scaled = value.n * 100n;
  const magnitude = scaled < 0n ? -scaled : scaled;
  let cents = magnitude / value.d;
  if (2n * (magnitude % value.d) >= value.d) cents += 1n;
  if (cents > MAX_CENTS) return null;
  const result = Number(cents);
  return scaled < 0n && result !== 0 ? -result : result;
}

function groupedDigits(cents: number): string {
  const magnitude = Math.abs(cents);
  const dollars = Math.floor(magnitude / 100).toString().replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  const rest = String(magnitude % 100).padStart(2, '0');
  return `${dollars}.${rest}`;
}

export function formatMoney(cents: number, parens = true): string {
  const digits = groupedDigits(cents);
  if (cents >= 0) return digits;
  return parens ? `(${digits})` : `-${digits}`;
}

export function formatDollars(cents: number): string {
  const digits = `$${groupedDigits(cents)}`;
  return cents < 0 ? `(${digits})` : digits;
}
