// Small line icons drawn inline in the text colour. Emoji would need a
// colour emoji font, which many systems lack: there they show as an empty
// box, so anything used as an icon is drawn here instead.

// A paperclip, before an attached or attachable file's name.
export function PaperclipIcon() {
  return (
    <svg className="inline-icon" width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round" strokeLinejoin="round">
      <path d="M13.5 7.5 8 13a3.5 3.5 0 0 1-5-5l5.8-5.8a2.3 2.3 0 0 1 3.3 3.3L6.3 11.3a1.1 1.1 0 0 1-1.6-1.6L10 4.4" />
    </svg>
  );
}
