// The automatic sales tax of one document as its form edits it: each new
// question waits 600 ms for the editing to settle, then one request goes to
// the account server; an answer to an older question is dropped. An edit that
// changes nothing the question holds (the memo, say) asks nothing.
import { useEffect, useRef, useState } from 'react';
import { accountStatus, serverRequest } from '../account';
import { ratesByLine, type TaxAnswer, type TaxQuestion } from './autoTax';

export const LOOKUP_PAUSE_MS = 600;
export const NOT_TURNED_ON_TEXT = 'Turn on automatic sales tax under Sales → Sales tax first.';
export const SIGN_IN_TO_LOOK_UP_TEXT =
  'Sign in to your Wendrosil account to look up sales tax (Your settings → Wendrosil account).';
export const STILL_LOOKING_UP_TEXT = 'Sales tax is still being looked up.';

export type LookupState =
  | { status: 'idle' }
  | { status: 'loading'; key: string }
  | { status: 'ok'; key: string; answer: TaxAnswer }
  | { status: 'error'; key: string; message: string; signedOut: boolean };

export interface AutomaticTaxInput {
  isAuto: boolean; // the document uses the automatic rate
  ready: boolean; // products and settings are loaded
  question: TaxQuestion;
  lineCount: number;
  // A saved document's tax, kept while nothing the question holds changes.
  saved: { state: string; tax: number } | null;
  estimate: boolean;
}

export interface AutomaticTax {
  isAuto: boolean;
  question: TaxQuestion;
  lookup: LookupState;
  rates: (number | undefined)[] | null; // per form line; null while unknown
  keepSaved: boolean;
  problem: string | null;
  estimateSavesUntaxed: boolean;
}

async function lookUp(body: NonNullable<TaxQuestion['body']>): Promise<TaxAnswer> {
  if (body.company.ref === '') throw { message: NOT_TURNED_ON_TEXT, signedOut: false };
  const status = await accountStatus();
  if (!status.signed_in) throw { message: SIGN_IN_TO_LOOK_UP_TEXT, signedOut: true };
  return serverRequest<TaxAnswer>('POST', '/api/tax/calculate', body);
}

function failureOf(error: unknown): { message: string; signedOut: boolean } {
  if (typeof error === 'object' && error !== null && 'message' in error && 'signedOut' in error)
    return error as { message: string; signedOut: boolean };
  return { message: String(error), signedOut: false };
}

export function useAutomaticTax(input: AutomaticTaxInput): AutomaticTax {
  const { isAuto, ready, question, lineCount, saved, estimate } = input;
  const key = isAuto && ready ? (question.key ?? null) : null;
  // The first question a saved document asks is the one its saved tax answered.
  const savedKey = useRef<string | null | undefined>(undefined);
  if (savedKey.current === undefined && saved && isAuto && ready) savedKey.current = key;
  const keepSaved = Boolean(saved && isAuto && savedKey.current !== undefined && savedKey.current === key);

  const [lookup, setLookup] = useState<LookupState>({ status: 'idle' });
  const latest = useRef<string | null>(null);
  latest.current = key;
  const body = question.body;
  useEffect(() => {
    if (key === null || keepSaved || !body) return;
    setLookup({ status: 'loading', key });
    const answered = (state: LookupState) => {
      if (latest.current === key) setLookup(state);
    };
    const timer = setTimeout(() => {
      lookUp(body).then(
        (answer) => answered({ status: 'ok', key, answer }),
        (error) => answered({ status: 'error', key, ...failureOf(error) }),
      );
    }, LOOKUP_PAUSE_MS);
    return () => clearTimeout(timer);
    // The body is the key's own content: only a new key asks again.
  }, [key, keepSaved]);

  const current: LookupState = lookup.status !== 'idle' && lookup.key === key ? lookup : { status: 'idle' };
  let rates: (number | undefined)[] | null = null;
  if (question.notCollectedIn) rates = new Array<number | undefined>(lineCount).fill(0);
  else if (current.status === 'ok') rates = ratesByLine(lineCount, current.answer);

  let problem: string | null = null;
  if (isAuto && !keepSaved && rates === null) {
    if (question.problem !== undefined) problem = question.problem;
    else if (current.status === 'error') problem = current.message;
    else problem = STILL_LOOKING_UP_TEXT;
  }
  return {
    isAuto,
    question,
    lookup: current,
    rates,
    keepSaved,
    problem,
    estimateSavesUntaxed: estimate && current.status === 'error',
  };
}
