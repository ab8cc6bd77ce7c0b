import { describe, expect, it } from 'vitest';
import { SseParser, type ServerEvent } from './sse';

const STREAM =
  ': connected\r\n\r\n' +
  'event: sync-status\r\ndata: {"state":"synced"}\r\n\r\n' +
  'event: name-filled\ndata: "Pat"\n\n' +
  'data: 1\rdata: 2\r\r' +
  'id: 7\nevent: company-switched\ndata:null\n\n' +
  'event: ignored-without-data\n\n';

const EXPECTED: ServerEvent[] = [
  { name: 'sync-status', data: '{"state":"synced"}' },
  { name: 'name-filled', data: '"Pat"' },
  { name: 'message', data: '1\n2' },
  { name: 'company-switched', data: 'null' },
];

function parseInPieces(pieces: string[]): ServerEvent[] {
  const parser = new SseParser();
  return pieces.flatMap((piece) => parser.push(piece));
}

describe('SseParser', () => {
  it('reads a whole stream with every kind of line ending', () => {
    expect(parseInPieces([STREAM])).toEqual(EXPECTED);
  });

  it('gives the same events wherever the stream is cut in two', () => {
    for (let cut = 0; cut <= STREAM.length; cut++) {
      expect(parseInPieces([STREAM.slice(0, cut), STREAM.slice(cut)]), `cut at ${cut}`).toEqual(EXPECTED);
    }
  });

  it('gives the same events when the stream arrives one character at a time', () => {
    expect(parseInPieces([...STREAM])).toEqual(EXPECTED);
  });

  it('holds back an event until its closing blank line arrives', () => {
    const parser = new SseParser();
    expect(parser.push('event: a\ndata: 1\n')).toEqual([]);
    expect(parser.push('\n')).toEqual([{ name: 'a', data: '1' }]);
  });

  it('forgets a half-received event on reset', () => {
    const parser = new SseParser();
    parser.push('event: a\ndata: 1\n');
    parser.reset();
    expect(parser.push('data: 2\n\n')).toEqual([{ name: 'message', data: '2' }]);
  });
});
