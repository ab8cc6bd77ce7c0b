// A reader for the server-sent events stream of browser mode, fed with text
// as it arrives. Chunks may end anywhere, even between the two characters of
// a CRLF, so an incomplete line is kept until the next chunk completes it.

export interface ServerEvent {
  name: string;
  data: string;
}

export class SseParser {
  private pending = '';
  private eventName = '';
  private dataLines: string[] = [];

  // Feeds the next piece of the stream; answers the events it completed.
  push(text: string): ServerEvent[] {
    this.pending += text;
    const events: ServerEvent[] = [];
    let start = 0;
    for (;;) {
      const end = this.lineEnd(start);
      if (end === null) break;
      const line = this.pending.slice(start, end.index);
      start = end.index + end.length;
      const event = this.takeLine(line);
      if (event) events.push(event);
    }
    this.pending = this.pending.slice(start);
    return events;
  }

  // Forgets a half-received event, for a fresh connection.
  reset(): void {
    this.pending = '';
    this.eventName = '';
    this.dataLines = [];
  }

  // The next line ending at or after `from`: LF, CRLF or a lone CR. A CR at
  // the very end may be the first half of a CRLF, so it waits for more text.
  private lineEnd(from: number): { index: number; length: number } | null {
    for (let i = from; i < this.pending.length; i++) {
      const c = this.pending[i];
      if (c === '\n') return { index: i, length: 1 };
      if (c === '\r') {
        if (i + 1 === this.pending.length) return null;
        return { index: i, length: this.pending[i + 1] === '\n' ? 2 : 1 };
      }
    }
    return null;
  }

  private takeLine(line: string): ServerEvent | null {
    if (line === '') return this.finishEvent();
    if (line.startsWith(':')) return null; // a comment, used to keep the stream alive
    const colon = line.indexOf(':');
    const field = colon === -1 ? line : line.slice(0, colon);
    let value = colon === -1 ? '' : line.slice(colon + 1);
    if (value.startsWith(' ')) value = value.slice(1);
    if (field === 'event') this.eventName = value;
    else if (field === 'data') this.dataLines.push(value);
    // "id" and "retry" mean nothing to this page; unknown fields are ignored.
    return null;
  }

  private finishEvent(): ServerEvent | null {
    const name = this.eventName || 'message';
    const lines = this.dataLines;
    this.eventName = '';
    this.dataLines = [];
    if (lines.length === 0) return null;
    return { name, data: lines.join('\n') };
  }
}
