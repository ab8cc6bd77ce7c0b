import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DropOverlay } from './DropOverlay';
import { handleWindowDrag, resetDropsForTests, useDropLabel, useFileDrop } from './drops';
import { fileNameOfPath, isReadableDocument } from './fileNames';

afterEach(() => resetDropsForTests());

// A screen's drop target; the test keeps what it received.
function Target({ label, received, enabled = true }: { label: string; received: string[][]; enabled?: boolean }) {
  const [onDrop] = useState(() => (paths: string[]) => received.push(paths));
  useFileDrop(label, onDrop, enabled);
  return null;
}

function LabelShown() {
  return <output>{useDropLabel() ?? 'none'}</output>;
}

const drag = (type: 'enter' | 'over' | 'leave') => act(() => handleWindowDrag({ type }));
const drop = (paths: string[]) => act(() => handleWindowDrag({ type: 'drop', paths }));

describe('drop targets', () => {
  it('give drops and the label to the latest mounted target only, the previous one again once it goes', () => {
    const contact: string[][] = [];
    const form: string[][] = [];
    const { rerender } = render(
      <>
        <Target label="Drop to keep with this contact" received={contact} />
        <Target label="Drop to attach" received={form} />
        <LabelShown />
      </>,
    );
    drag('enter');
    expect(screen.getByRole('status').textContent).toBe('Drop to attach');
    drop(['/home/pat/a.pdf', '/home/pat/b.png']);
    expect(form).toEqual([['/home/pat/a.pdf', '/home/pat/b.png']]);
    expect(contact).toEqual([]);
    expect(screen.getByRole('status').textContent).toBe('none');

    rerender(
      <>
        <Target label="Drop to keep with this contact" received={contact} />
        <LabelShown />
      </>,
    );
    drag('over');
    expect(screen.getByRole('status').textContent).toBe('Drop to keep with this contact');
    drag('leave');
    expect(screen.getByRole('status').textContent).toBe('none');
    drop(['/home/pat/w9.pdf']);
    expect(contact).toEqual([['/home/pat/w9.pdf']]);
  });

  it('take no drags from the page itself in browser mode', () => {
    render(<Target label="Drop to attach" received={[]} />);
    expect(window.__wendrosilDrag).toBeUndefined();
  });

  it('call no target for a drop without paths, and none at all when none is enabled', () => {
    const received: string[][] = [];
    const { rerender } = render(<Target label="Drop to attach" received={received} />);
    drop([]);
    rerender(<Target label="Drop to attach" received={received} enabled={false} />);
    drag('enter');
    drop(['/tmp/x.pdf']);
    expect(received).toEqual([]);
  });

  it('show files left out of a drop as an error that stays', () => {
    const received: string[][] = [];
    render(<Target label="Drop to attach" received={received} />);
    const refused = "That file's name can't be used here. Rename it and choose it again.";
    act(() => handleWindowDrag({ type: 'drop', paths: ['/tmp/ok.pdf'], refused }));
    expect(received).toEqual([['/tmp/ok.pdf']]);
    expect(screen.getByRole('alert').textContent).toContain(refused);
  });
});

describe('DropOverlay', () => {
  const popoverMethods = ['showPopover', 'hidePopover'] as const;
  afterEach(() => {
    for (const method of popoverMethods) delete (HTMLElement.prototype as unknown as Record<string, unknown>)[method];
  });

  it('shows nothing without a label, and the label in place while a drag is over the window', () => {
    render(
      <>
        <Target label="Drop to attach" received={[]} />
        <DropOverlay />
      </>,
    );
    expect(document.querySelector('.drop-overlay')).toBeNull();
    drag('enter');
    expect(document.querySelector('.drop-overlay')?.textContent).toBe('Drop to attach');
    drag('leave');
    expect(document.querySelector('.drop-overlay')).toBeNull();
  });

  it('goes inside the last open modal dialog where popovers are missing', () => {
    render(
      <>
        <dialog open id="first" />
        <dialog open id="last" />
        <Target label="Drop to attach" received={[]} />
        <DropOverlay />
      </>,
    );
    drag('enter');
    expect(document.querySelector('#last .drop-overlay')?.textContent).toBe('Drop to attach');
  });

  it('is a manual popover, shown and hidden with the label, where popovers exist', () => {
    const shown: string[] = [];
    Object.assign(HTMLElement.prototype, {
      showPopover(this: HTMLElement) {
        shown.push(`show ${this.textContent}`);
      },
      hidePopover: vi.fn(),
    });
    render(
      <>
        <dialog open />
        <Target label="Drop to attach" received={[]} />
        <DropOverlay />
      </>,
    );
    drag('enter');
    const overlay = document.querySelector('.drop-overlay');
    expect(overlay?.getAttribute('popover')).toBe('manual');
    expect(overlay?.closest('dialog')).toBeNull();
    expect(shown).toEqual(['show Drop to attach']);
  });
});

describe('file names', () => {
  it.each([
    ['scan.PDF', true],
    ['IMG_0001.HEIC', true],
    ['receipt.jpeg', true],
    ['page.Tiff', true],
    ['receipt.gif', false],
    ['pdf', false],
    ['notes.pdf.txt', false],
  ])('isReadableDocument(%s) is %s', (name, readable) => expect(isReadableDocument(name)).toBe(readable));

  it.each([
    ['/home/pat/Receipts/lunch.jpg', 'lunch.jpg'],
    ['C:\\Users\\pat\\bill.pdf', 'bill.pdf'],
    ['plain.csv', 'plain.csv'],
    ['/folder/', ''],
  ])('fileNameOfPath(%s) is %s', (path, name) => expect(fileNameOfPath(path)).toBe(name));
});
