// Notes pages arrive from other computers through the shared settings, so
// their HTML is untrusted. It is parsed in a document of its own that has
// no window (nothing in it loads, runs or fires: an <img onerror> stays
// inert), copied element by element into plain paragraphs, headings,
// emphasis and lists without a single attribute, and only that copy's text
// ever reaches the page.

// Removed with everything inside them.
const DROPPED = new Set(['SCRIPT', 'STYLE', 'IFRAME', 'OBJECT', 'EMBED', 'TEMPLATE', 'HEAD', 'TITLE', 'META', 'LINK', 'NOSCRIPT', 'SVG', 'MATH']);
// Kept, without attributes.
const KEPT = new Set(['P', 'DIV', 'BR', 'B', 'STRONG', 'I', 'EM', 'U', 'H3', 'UL', 'OL', 'LI']);
const HEADINGS = new Set(['H1', 'H2', 'H4', 'H5', 'H6']);

let inert: Document | null = null;

// One document without a browsing context, made once.
function inertDocument(): Document {
  inert ??= document.implementation.createHTMLDocument('');
  return inert;
}

function cleanChildren(from: Node, into: Node, doc: Document): void {
  for (const child of Array.from(from.childNodes)) {
    if (child.nodeType === Node.TEXT_NODE) {
      into.appendChild(doc.createTextNode(child.textContent ?? ''));
      continue;
    }
    if (child.nodeType !== Node.ELEMENT_NODE) continue;
    const tag = (child as Element).tagName.toUpperCase();
    if (DROPPED.has(tag)) continue;
    if (KEPT.has(tag) || HEADINGS.has(tag)) {
      const copy = doc.createElement(HEADINGS.has(tag) ? 'h3' : tag.toLowerCase());
      cleanChildren(child, copy, doc);
      into.appendChild(copy);
    } else {
      cleanChildren(child, into, doc);
    }
  }
}

export function sanitizeNotes(html: string | null | undefined): string {
  if (!html) return '';
  const doc = inertDocument();
  const source = doc.createElement('div');
  source.innerHTML = html;
  const clean = doc.createElement('div');
  cleanChildren(source, clean, doc);
  return clean.innerHTML;
}
