// The questions the application asks by itself as it starts, one at a time:
// each opens only once every question before it in this order has been
// answered or has nothing to ask, and none opens over another. The terms come
// first (nothing else matters until they are agreed to), then a file the
// user opened from their files, then the offer to protect the company file.
import { createContext, useContext, useEffect, useSyncExternalStore, type ReactNode } from 'react';

export const STARTUP_QUESTIONS = ['welcome', 'terms', 'opened-file', 'protect'] as const;
export type StartupQuestion = (typeof STARTUP_QUESTIONS)[number];

// What a question wants: undefined while it is still finding out whether to
// ask, true while it asks (its dialog is waiting or open), false when it has
// nothing to ask or has been answered.
export type StartupWish = boolean | undefined;

export class StartupQueue {
  private readonly wishes = new Map<StartupQuestion, StartupWish>();
  private holder: StartupQuestion | null = null;
  private readonly listeners = new Set<() => void>();

  constructor() {
    for (const question of STARTUP_QUESTIONS) this.wishes.set(question, undefined);
  }

  want(question: StartupQuestion, wish: StartupWish): void {
    if (this.wishes.get(question) === wish) return;
    this.wishes.set(question, wish);
    this.pick();
    for (const listener of this.listeners) listener();
  }

  // The question whose dialog may be open now, or null.
  turn(): StartupQuestion | null {
    return this.holder;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  // An open question keeps its turn until it is answered, even when one
  // earlier in the order starts asking meanwhile (a file opened while the
  // protect offer is open waits for it). Otherwise the turn goes to the first
  // question that asks, unless one before it is still finding out.
  private pick(): void {
    if (this.holder && this.wishes.get(this.holder) === true) return;
    this.holder = null;
    for (const question of STARTUP_QUESTIONS) {
      const wish = this.wishes.get(question);
      if (wish === undefined) return;
      if (wish) {
        this.holder = question;
        return;
      }
    }
  }
}

const StartupQueueContext = createContext<StartupQueue | null>(null);

// Around the App root. Screens drawn without it (a screen on its own in a
// test) ask whenever they want to.
export function StartupQuestions({ queue, children }: { queue: StartupQueue; children: ReactNode }) {
  return <StartupQueueContext.Provider value={queue}>{children}</StartupQueueContext.Provider>;
}

const noQueue = () => () => undefined;

// Tells the queue what `question` wants and answers whether its dialog may be
// open now. The questions live as long as the App root, and the queue with
// them.
export function useStartupTurn(question: StartupQuestion, wish: StartupWish): boolean {
  const queue = useContext(StartupQueueContext);
  useEffect(() => queue?.want(question, wish), [queue, question, wish]);
  const turn = useSyncExternalStore(queue?.subscribe ?? noQueue, () => queue?.turn() ?? null);
  if (!queue) return wish === true;
  return wish === true && turn === question;
}
