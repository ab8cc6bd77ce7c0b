// A small rich-text editor for a notes page: headings, paragraphs, bold,
// italic, underline and lists. What it holds is cleaned when it loads, on
// every change and when it loses focus; pasted markup is cleaned before it
// reaches the page.
import { useEffect, useRef } from 'react';
import { sanitizeNotes } from './notes';

const TOOLS: readonly { label: string; title: string; command: string; value?: string }[] = [
  { label: 'Heading', title: 'Heading', command: 'formatBlock', value: 'h3' },
  { label: 'Text', title: 'Text', command: 'formatBlock', value: 'p' },
  { label: 'B', title: 'Bold', command: 'bold' },
  { label: 'I', title: 'Italic', command: 'italic' },
  { label: 'U', title: 'Underline', command: 'underline' },
  { label: '• List', title: 'Bulleted list', command: 'insertUnorderedList' },
  { label: '1. List', title: 'Numbered list', command: 'insertOrderedList' },
];

export function NotesEditor({ html, onChange, label }: { html: string; onChange: (html: string) => void; label: string }) {
  const area = useRef<HTMLDivElement>(null);
  const shown = useRef<string | null>(null);

  // Only cleaned text is ever written into the editable area.
  useEffect(() => {
    const clean = sanitizeNotes(html);
    if (area.current && clean !== shown.current) {
      area.current.innerHTML = clean;
      shown.current = clean;
    }
  }, [html]);

  const report = () => {
    const clean = sanitizeNotes(area.current?.innerHTML ?? '');
    shown.current = clean;
    onChange(clean);
  };
  const settle = () => {
    if (!area.current) return;
    const clean = sanitizeNotes(area.current.innerHTML);
    if (area.current.innerHTML !== clean) area.current.innerHTML = clean;
    shown.current = clean;
    onChange(clean);
  };
  const act = (command: string, value?: string) => {
    area.current?.focus();
    document.execCommand('defaultParagraphSeparator', false, 'p');
    document.execCommand(command, false, value);
    report();
  };

  return (
    <div className="notes-editor">
      <div className="notes-toolbar" role="toolbar" aria-label={`${label} formatting`}>
        {TOOLS.map((tool) => (
          <button
            key={tool.label}
            type="button"
            className="secondary"
            title={tool.title}
            // The selection stays in the text while a tool acts on it.
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => act(tool.command, tool.value)}
          >
            {tool.label}
          </button>
        ))}
      </div>
      <div
        ref={area}
        className="notes-area"
        contentEditable
        suppressContentEditableWarning
        role="textbox"
        aria-multiline="true"
        aria-label={label}
        onFocus={() => document.execCommand('defaultParagraphSeparator', false, 'p')}
        onInput={report}
        onBlur={settle}
        onPaste={(e) => {
          e.preventDefault();
          const data = e.clipboardData;
          const pasted = data.getData('text/html') || escapeText(data.getData('text/plain'));
          document.execCommand('insertHTML', false, sanitizeNotes(pasted));
          report();
        }}
      />
    </div>
  );
}

function escapeText(text: string): string {
  const escaped = text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  return escaped
    .split(/\r?\n\r?\n/)
    .map((block) => `<p>${block.replace(/\r?\n/g, '<br>')}</p>`)
    .join('');
}
