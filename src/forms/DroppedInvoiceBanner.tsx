// A file dropped on a new invoice becomes a pending attachment; when it is a
// PDF or photo that reads as an invoice, a banner offers to fill the form
// from it.
import { useEffect, useRef, useState } from 'react';
import { fileNameOfPath, readDocument } from '../attachments';
import { droppedInvoiceText, firstInvoiceFile, type InvoiceReading } from '../sales';

export interface DroppedInvoice {
  path: string;
  name: string;
  // Null while the file is being read.
  reading: InvoiceReading | null;
  text: string | null;
}

// Watches the pending attachments: the first invoice-like file of each drop
// is read. A failed reading, or one that isn't an invoice, shows nothing.
export function useDroppedInvoice(
  enabled: boolean,
  pending: readonly string[],
  parse: (text: string) => InvoiceReading,
  customerName: (reading: InvoiceReading) => string | null,
): [DroppedInvoice | null, () => void] {
  const [dropped, setDropped] = useState<DroppedInvoice | null>(null);
  const seen = useRef(new Set<string>());
  const latest = useRef({ parse, customerName });
  latest.current = { parse, customerName };
  useEffect(() => {
    const added = pending.filter((path) => !seen.current.has(path));
    for (const path of added) seen.current.add(path);
    const path = enabled ? firstInvoiceFile(added) : null;
    if (!path) return;
    const name = fileNameOfPath(path);
    setDropped({ path, name, reading: null, text: null });
    // Only the latest drop's reading is shown.
    const still = (change: (current: DroppedInvoice | null) => DroppedInvoice | null) =>
      setDropped((current) => (current?.path === path && current.reading === null ? change(current) : current));
    readDocument(path)
      .then((text) => {
        const reading = latest.current.parse(text);
        const shown = droppedInvoiceText(reading, name, latest.current.customerName(reading));
        still(() => (shown ? { path, name, reading, text: shown } : null));
      })
      .catch(() => still(() => null));
  }, [enabled, pending]);
  return [dropped, () => setDropped(null)];
}

export interface DroppedInvoiceBannerProps {
  dropped: DroppedInvoice | null;
  // The form already has a customer or a line with text.
  replaces: boolean;
  onFill: (dropped: DroppedInvoice & { reading: InvoiceReading }, keepAttached: boolean) => void;
  onDismiss: () => void;
}

export function DroppedInvoiceBanner({ dropped, replaces, onFill, onDismiss }: DroppedInvoiceBannerProps) {
  const [keep, setKeep] = useState(false);
  if (!dropped) return null;
  const { reading } = dropped;
  if (!reading) return <p className="notice dropped-invoice" role="status">{`Reading ${dropped.name}…`}</p>;
  return (
    <div className="notice dropped-invoice" role="status">
      <p>{dropped.text}</p>
      <button type="button" className="primary small" onClick={() => onFill({ ...dropped, reading }, keep)}>
        {replaces ? "Replace this invoice's details from it" : 'Fill in this invoice from it'}
      </button>{' '}
      <button type="button" className="secondary small" onClick={onDismiss}>
        Not now
      </button>{' '}
      <label className="check">
        <input type="checkbox" checked={keep} onChange={(e) => setKeep(e.target.checked)} /> Keep the original attached
      </label>
    </div>
  );
}
