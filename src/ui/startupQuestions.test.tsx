import { describe, expect, it } from 'vitest';
import { StartupQueue, type StartupQuestion, type StartupWish } from './startupQuestions';

type Step = [question: StartupQuestion, wish: StartupWish, turnAfter: StartupQuestion | null];

// Each case: what the questions come to want, one at a time, and whose
// dialog may be open after each step.
describe('the questions asked at start', () => {
  it.each<[string, Step[]]>([
    [
      'a question waits while one before it is still finding out whether to ask',
      [
        ['protect', true, null],
        ['welcome', false, null],
        ['terms', false, null],
        ['opened-file', false, 'protect'],
        ['protect', false, null],
      ],
    ],
    [
      'the terms come first, and the protect offer opens once they are answered',
      [
        ['welcome', false, null],
        ['opened-file', false, null],
        ['protect', true, null],
        ['terms', true, 'terms'],
        ['terms', false, 'protect'],
        ['protect', false, null],
      ],
    ],
    [
      'an open question keeps its turn when one before it starts asking',
      [
        ['welcome', false, null],
        ['terms', false, null],
        ['opened-file', false, null],
        ['protect', true, 'protect'],
        ['opened-file', true, 'protect'],
        ['protect', false, 'opened-file'],
        ['opened-file', false, null],
      ],
    ],
  ])('%s', (_name, steps) => {
    const queue = new StartupQueue();
    let told = 0;
    queue.subscribe(() => told++);
    steps.forEach(([question, wish, turnAfter], index) => {
      queue.want(question, wish);
      expect(queue.turn(), `after step ${index + 1}`).toBe(turnAfter);
    });
    expect(told).toBe(steps.length);
  });
});
