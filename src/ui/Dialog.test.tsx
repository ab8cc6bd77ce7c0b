import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ConfirmDialog, Dialog } from './Dialog';

function EditDialog({ onClose, saved = false }: { onClose: () => void; saved?: boolean }) {
  return (
    <Dialog open onClose={onClose} saved={saved}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
        }}
      >
        <input aria-label="Name" />
        <button type="button" data-dismiss onClick={onClose}>
          Cancel
        </button>
      </form>
    </Dialog>
  );
}

const escape = () => fireEvent.keyDown(screen.getByRole('textbox', { hidden: true }), { key: 'Escape' });

function SteppedDialog() {
  const [step, setStep] = useState(1);
  return (
    <Dialog open onClose={() => undefined}>
      {step === 1 ? <h2 className="dialog-title">Unlock Acme Books</h2> : <h2>Save your recovery key</h2>}
      <button type="button" onClick={() => setStep(2)}>
        Next
      </button>
    </Dialog>
  );
}

describe('Dialog', () => {
  it('is named by its title, also after a step changes the title', async () => {
    render(<SteppedDialog />);
    expect(screen.getByRole('dialog', { name: 'Unlock Acme Books' })).toBeTruthy();
    fireEvent.click(screen.getByText('Next'));
    expect(await screen.findByRole('dialog', { name: 'Save your recovery key' })).toBeTruthy();
  });

  it('names a confirmation by its title', () => {
    render(<ConfirmDialog open title="Delete this bill?" body="It goes." confirmLabel="Delete" onConfirm={() => undefined} onCancel={() => undefined} />);
    expect(screen.getByRole('dialog', { name: 'Delete this bill?' })).toBeTruthy();
  });

  it('closes at once on Escape while nothing was changed', () => {
    const onClose = vi.fn();
    render(<EditDialog onClose={onClose} />);
    escape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('asks before discarding typed changes, and Keep editing stays', () => {
    const onClose = vi.fn();
    render(<EditDialog onClose={onClose} />);
    fireEvent.input(screen.getByLabelText('Name'), { target: { value: 'x' } });
    escape();
    expect(onClose).not.toHaveBeenCalled();
    const overlay = screen.getByRole('alertdialog', { name: 'Discard changes?' });
    expect(overlay.textContent).toContain('Discard your changes?');
    expect(document.activeElement?.textContent).toBe('Keep editing');
    fireEvent.click(screen.getByText('Keep editing'));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
  });

  it('Escape on the overlay only hides the overlay; Discard closes', () => {
    const onClose = vi.fn();
    render(<EditDialog onClose={onClose} />);
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'x' } });
    escape();
    fireEvent.keyDown(screen.getByText('Keep editing'), { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    escape();
    fireEvent.click(screen.getByText('Discard'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('stops a Cancel button of a changed dialog and asks first', () => {
    const onClose = vi.fn();
    render(<EditDialog onClose={onClose} />);
    fireEvent.input(screen.getByLabelText('Name'), { target: { value: 'x' } });
    fireEvent.click(screen.getByText('Cancel'));
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('alertdialog')).toBeTruthy();
  });

  it('closes a saved dialog without asking', () => {
    const onClose = vi.fn();
    render(<EditDialog onClose={onClose} saved />);
    fireEvent.input(screen.getByLabelText('Name'), { target: { value: 'x' } });
    escape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('closes on a click that starts and ends outside its box only', () => {
    const onClose = vi.fn();
    render(<EditDialog onClose={onClose} />);
    const dialog = document.querySelector('dialog')!;
    fireEvent.mouseDown(screen.getByLabelText('Name'));
    fireEvent.click(dialog, { clientX: -10, clientY: -10 });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(dialog, { clientX: -10, clientY: -10 });
    fireEvent.click(dialog, { clientX: -10, clientY: -10 });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('keeps submit events inside the dialog', () => {
    const outerSubmit = vi.fn();
    render(
      <form onSubmit={outerSubmit}>
        <Dialog open onClose={() => undefined}>
          <form onSubmit={(e) => e.preventDefault()}>
            <button type="submit">Save</button>
          </form>
        </Dialog>
      </form>,
    );
    fireEvent.click(screen.getByText('Save'));
    expect(outerSubmit).not.toHaveBeenCalled();
  });

  it('forgets the touched state when opened again', () => {
    function Reopen({ onClose }: { onClose: () => void }) {
      const [open, setOpen] = useState(true);
      return (
        <>
          <button onClick={() => setOpen((o) => !o)}>toggle</button>
          <Dialog open={open} onClose={onClose}>
            <input aria-label="Name" />
          </Dialog>
        </>
      );
    }
    const onClose = vi.fn();
    render(<Reopen onClose={onClose} />);
    fireEvent.input(screen.getByLabelText('Name'), { target: { value: 'x' } });
    fireEvent.click(screen.getByText('toggle'));
    fireEvent.click(screen.getByText('toggle'));
    escape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('ConfirmDialog', () => {
  it('focuses Cancel and confirms with the given label', () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(
      <ConfirmDialog open title="Delete backup?" body="It can't be brought back." confirmLabel="Delete" danger onConfirm={onConfirm} onCancel={onCancel} />,
    );
    expect(screen.getByRole('heading').textContent).toBe('Delete backup?');
    expect(document.activeElement?.textContent).toBe('Cancel');
    const confirm = screen.getByText('Delete');
    expect(confirm.className).toBe('danger');
    fireEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText('Cancel'));
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('reads Working… and disables both buttons while busy', () => {
    render(<ConfirmDialog open busy title="t" body="b" confirmLabel="Go" onConfirm={() => undefined} onCancel={() => undefined} />);
    expect((screen.getByText('Working…') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByText('Cancel') as HTMLButtonElement).disabled).toBe(true);
  });
});
