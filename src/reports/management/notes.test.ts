import { afterEach, describe, expect, test, vi } from 'vitest';
import { sanitizeNotes } from './notes';

describe('cleaning notes', () => {
  test.each([
    ['plain text stays', 'Read me', 'Read me'],
    ['kept elements lose every attribute', '<p style="color:red" class="x" onclick="alert(1)">A <b id="b">bold</b> <i>i</i> <u>u</u></p>', '<p>A <b>bold</b> <i>i</i> <u>u</u></p>'],
    ['headings become level three', '<h1>One</h1><h2>Two</h2><h6>Six</h6><h3 title="t">Three</h3>', '<h3>One</h3><h3>Two</h3><h3>Six</h3><h3>Three</h3>'],
    ['lists and line breaks stay', '<ul><li>a</li></ul><ol><li>b<br>c</li></ol>', '<ul><li>a</li></ul><ol><li>b<br>c</li></ol>'],
    [
      'a pasted link, table and style block keep only their text',
      '<style>p{color:red}</style><a href="https://example.com">link</a><table><tr><td>cell</td></tr></table>',
      'linkcell',
    ],
    ['scripts and their text go', '<p>x<script>alert(1)</script></p><iframe src="https://example.com">inside</iframe>', '<p>x</p>'],
    ['images and event handlers go', '<img src="x" onerror="window.__hostile = 1"><p>after</p>', '<p>after</p>'],
    ['a javascript link is only its text', '<a href="javascript:alert(1)">go</a>', 'go'],
    ['comments go', '<!-- hidden --><p>seen</p>', '<p>seen</p>'],
    ['svg and its handlers go', '<svg onload="window.__hostile = 1"><text>t</text></svg>ok', 'ok'],
    ['unknown elements are replaced by their cleaned children', '<section><span style="x"><em>e</em></span></section>', '<em>e</em>'],
    ['markup written as text stays text', '&lt;img src=x onerror=alert(1)&gt;', '&lt;img src=x onerror=alert(1)&gt;'],
    ['nothing gives nothing', '', ''],
  ])('%s', (_name, html, expected) => {
    expect(sanitizeNotes(html)).toBe(expected);
  });

  afterEach(() => {
    delete (window as { __hostile?: number }).__hostile;
  });

  test('cleaning is stable: a cleaned note cleans to itself', () => {
    const once = sanitizeNotes('<h1 onclick="x">T</h1><div><b>b</b><font>f</font></div>');
    expect(sanitizeNotes(once)).toBe(once);
  });

  test('hostile markup is never parsed in the page’s own document', () => {
    const parse = vi.spyOn(document, 'createElement');
    sanitizeNotes('<img src="x" onerror="window.__hostile = 1">');
    expect(parse).not.toHaveBeenCalled();
    expect((window as { __hostile?: number }).__hostile).toBeUndefined();
  });
});
