import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { HelpDialog } from './HelpDialog';
import { HelpPage } from './HelpPage';
import { HelpText } from './HelpText';

describe('HelpPage', () => {
  it.each([
    ['bank-rules', 'Bank rules', false],
    ['reconciling', 'Reconciling a bank or card account', true],
    ['no-such-guide', 'Start here', true],
  ])('opened at %s shows %s', (guide, title, jumpList) => {
    render(<HelpPage target={{ guide }} />);
    expect(screen.getByRole('heading', { level: 2, name: title })).toBeTruthy();
    expect(screen.queryByRole('navigation', { name: 'Jump to' }) !== null).toBe(jumpList);
  });
});

describe('HelpDialog', () => {
  it('shows nothing for a guide that does not exist', () => {
    render(<HelpDialog target={{ guide: 'no-such-guide' }} onClose={() => undefined} />);
    expect(document.querySelector('dialog')).toBeNull();
  });
});

describe('HelpText', () => {
  it('right-aligns number columns and makes help links that show their target', () => {
    const shown: unknown[] = [];
    render(<HelpText text={'| Item | Amount |\n|---|--:|\n| Rent | 1,200.00 |\n\nSee [rules](help:bank-rules#making).'} onLink={(t) => shown.push(t)} />);
    expect(screen.getByRole('cell', { name: '1,200.00' }).className).toBe('num');
    expect(screen.getByRole('cell', { name: 'Rent' }).className).toBe('');
    screen.getByRole('link', { name: 'rules' }).click();
    expect(shown).toEqual([{ guide: 'bank-rules', section: 'making' }]);
  });

  it('with only an address maker, links go to that address', () => {
    render(<HelpText text="See [rules](help:bank-rules)." linkHref={(t) => `/help/${t.guide}`} />);
    expect(screen.getByRole('link', { name: 'rules' }).getAttribute('href')).toBe('/help/bank-rules');
  });
});
