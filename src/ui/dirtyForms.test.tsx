import { act, fireEvent, render, screen } from '@testing-library/react';
import { useLayoutEffect, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { guardNavigation, SaveBeforeLeavingDialog, topForm, useUnsavedChanges } from './dirtyForms';

function Form({ save, alwaysWritable }: { save: () => boolean | void | Promise<boolean | void>; alwaysWritable?: boolean }) {
  const [name, setName] = useState('');
  const { dirty } = useUnsavedChanges(name, save, undefined, alwaysWritable);
  return (
    <>
      <input aria-label="Name" value={name} onChange={(e) => setName(e.target.value)} />
      {dirty && <span>unsaved</span>}
    </>
  );
}

// A record loaded under a new key, and a probe asking the guard as soon as the
// page is committed: the moment a click could land before passive effects run.
function LoadedForm({ record }: { record: string }) {
  useUnsavedChanges(record, () => true, record);
  return null;
}
function DirtyProbe({ record, seen }: { record: string; seen: boolean[] }) {
  useLayoutEffect(() => {
    seen.push(topForm()?.isDirty() ?? false);
  }, [record, seen]);
  return null;
}

afterEach(() => document.body.classList.remove('read-only'));

describe('leaving a form with unsaved changes', () => {
  it('a newly loaded record is clean before the page can take another event', () => {
    const seen: boolean[] = [];
    const page = (record: string) => (
      <>
        <LoadedForm record={record} />
        <DirtyProbe record={record} seen={seen} />
      </>
    );
    const { rerender, unmount } = render(page('first'));
    rerender(page('second'));
    unmount();
    expect(seen).toEqual([false, false]);
  });

  it('goes at once while the form is clean', () => {
    render(<><SaveBeforeLeavingDialog /><Form save={() => true} /></>);
    const go = vi.fn();
    guardNavigation(go);
    expect(go).toHaveBeenCalledTimes(1);
  });

  it('asks "Save changes before leaving?" and Don\'t save goes on', () => {
    render(<><SaveBeforeLeavingDialog /><Form save={() => true} /></>);
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'x' } });
    expect(screen.getByText('unsaved')).toBeTruthy();
    const go = vi.fn();
    act(() => guardNavigation(go));
    expect(go).not.toHaveBeenCalled();
    expect(screen.getByText("This form has changes that haven't been saved.")).toBeTruthy();
    expect(document.activeElement?.textContent).toBe('Keep editing');
    fireEvent.click(screen.getByText("Don't save"));
    expect(go).toHaveBeenCalledTimes(1);
    expect(topForm()).toBeUndefined();
  });

  it('stays on the form when saving answers false, goes on when it succeeds', async () => {
    let answer = false;
    const save = vi.fn(async () => answer);
    render(<><SaveBeforeLeavingDialog /><Form save={save} /></>);
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'x' } });
    const go = vi.fn();
    act(() => guardNavigation(go));
    await act(async () => fireEvent.click(screen.getByText('Save')));
    expect(save).toHaveBeenCalledTimes(1);
    expect(go).not.toHaveBeenCalled();
    expect(screen.queryByText('Save changes before leaving?')).toBeNull();
    answer = true;
    act(() => guardNavigation(go));
    await act(async () => fireEvent.click(screen.getByText('Save')));
    expect(go).toHaveBeenCalledTimes(1);
  });

  it('never counts a form on read-only books as unsaved unless it is always writable', () => {
    document.body.classList.add('read-only');
    const { unmount } = render(<><SaveBeforeLeavingDialog /><Form save={() => true} /></>);
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'x' } });
    const go = vi.fn();
    guardNavigation(go);
    expect(go).toHaveBeenCalledTimes(1);
    unmount();
    render(<><SaveBeforeLeavingDialog /><Form save={() => true} alwaysWritable /></>);
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'x' } });
    act(() => guardNavigation(go));
    expect(go).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Save changes before leaving?')).toBeTruthy();
  });
});
