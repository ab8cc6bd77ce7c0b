import { describe, expect, it } from 'vitest';
import { helpSearchText, parseHelpLink, parseInline, parseMarkup } from './markup';

describe('parseHelpLink', () => {
  it.each([
    ['help:bank-rules', { guide: 'bank-rules', section: null }],
    ['help:bank-rules#making', { guide: 'bank-rules', section: 'making' }],
    ['help:check-my-books#late_reconciled', { guide: 'check-my-books', section: 'late_reconciled' }],
    ['help:bank rules', null],
    ['help:bank-rules#', null],
    ['help:#making', null],
    ['help:a/b', null],
    ['https://example.com', null],
    ['help:x#y#z', null],
  ])('%s', (text, target) => {
    expect(parseHelpLink(text)).toEqual(target);
  });
});

describe('parseMarkup', () => {
  it('tells each kind of block apart', () => {
    const blocks = parseMarkup(`
      First line
      of a paragraph.

      - one
      - two

      1. first
      2. second

      > a tip
      > over two lines

      ![The page](help-img:banking.png)

      - a list line
      not a list line`);
    expect(blocks.map((b) => b.kind)).toEqual(['paragraph', 'bullets', 'numbers', 'tip', 'figure', 'paragraph']);
    expect(blocks[0]).toEqual({ kind: 'paragraph', content: [{ kind: 'text', text: 'First line of a paragraph.' }] });
    expect(blocks[3]).toEqual({ kind: 'tip', content: [{ kind: 'text', text: 'a tip over two lines' }] });
    expect(blocks[4]).toEqual({ kind: 'figure', src: '/help/banking.png', caption: 'The page' });
  });

  it('blank lines holding spaces still part blocks', () => {
    expect(parseMarkup('one\n   \ntwo').length).toBe(2);
  });

  it('right-aligns the columns whose separator cell ends with a colon', () => {
    const [table] = parseMarkup('| Item | Amount |\n|---|--:|\n| Rent | 1,200.00 |');
    expect(table).toMatchObject({ kind: 'table', numeric: [false, true] });
    expect(table.kind === 'table' && table.rows).toEqual([[[{ kind: 'text', text: 'Rent' }], [{ kind: 'text', text: '1,200.00' }]]]);
  });

  it('keeps a second row that is not a separator as a row', () => {
    const [table] = parseMarkup('| a | b |\n| c | d |');
    expect(table).toMatchObject({ kind: 'table', numeric: [false, false] });
    expect(table.kind === 'table' && table.rows.length).toBe(1);
  });

  it('a figure of an address outside help images is a paragraph', () => {
    expect(parseMarkup('![x](https://example.com/a.png)')[0].kind).toBe('paragraph');
  });
});

describe('parseInline', () => {
  it('reads bold, code and help links left to right', () => {
    expect(parseInline('Click **Add**, type `t`, or see [rules](help:bank-rules#making).')).toEqual([
      { kind: 'text', text: 'Click ' },
      { kind: 'bold', text: 'Add' },
      { kind: 'text', text: ', type ' },
      { kind: 'code', text: 't' },
      { kind: 'text', text: ', or see ' },
      { kind: 'link', text: 'rules', target: { guide: 'bank-rules', section: 'making' } },
      { kind: 'text', text: '.' },
    ]);
  });

  it('leaves a link to anything but a help address as written', () => {
    expect(parseInline('see [site](https://example.com) now')).toEqual([{ kind: 'text', text: 'see [site](https://example.com) now' }]);
  });
});

describe('helpSearchText', () => {
  it('keeps only the words a reader sees, lower-cased', () => {
    const text = helpSearchText(
      '**Close** the `books`\n- See [Closing Date](help:closing-the-books#closing-date)\n1. Then\n| A | B |\n|---|--:|\n| x | y |\n> Tip\n![A Figure](help-img:f.png)',
    );
    expect(text).toBe('close the books\nsee closing date\nthen\n  a   b  \n  x   y  \n tip\na figure');
  });
});
