import { useEffect, useRef, useState } from 'react';
import { readStored, STORAGE_KEYS, writeStored } from '../companyData';
import { periodRange, today, type DateRange } from '../format';

// The report period follows the user from report to report during one day;
// tomorrow every report starts again from its own default.

interface StoredPeriod {
  preset: string;
  from: string;
  to: string;
  day: string;
}

export interface SavedReportPeriod {
  period?: string;
  from?: string;
  to?: string;
}

function readStoredPeriod(): StoredPeriod | null {
  try {
    const stored = JSON.parse(readStored(STORAGE_KEYS.reportPeriod) ?? 'null') as Partial<StoredPeriod> | null;
    if (!stored || stored.day !== today() || !stored.from || !stored.to) return null;
    return { preset: String(stored.preset ?? 'custom'), from: stored.from, to: stored.to, day: stored.day };
  } catch {
    return null;
  }
}

function storePeriod(preset: string, range: DateRange): void {
  writeStored(STORAGE_KEYS.reportPeriod, JSON.stringify({ preset, from: range.from, to: range.to, day: today() }));
}

export function storeCustomPeriod(from: string, to: string): void {
  storePeriod('custom', { from, to });
}

export function reportAsOfDefault(): string {
  return readStoredPeriod()?.to ?? today();
}

function startingPeriod(defaultPreset: string, saved?: SavedReportPeriod): { preset: string; range: DateRange } {
  if (saved) {
    if (saved.period === 'custom' && saved.from && saved.to) {
      return { preset: 'custom', range: { from: saved.from, to: saved.to } };
    }
    const preset = saved.period ?? defaultPreset;
    const range = periodRange(preset, today(), 1);
    if (range) return { preset, range };
  }
  const stored = readStoredPeriod();
  if (stored) return { preset: stored.preset, range: { from: stored.from, to: stored.to } };
  return { preset: defaultPreset, range: periodRange(defaultPreset) ?? { from: today(), to: today() } };
}

export function useReportPeriod(
  defaultPreset: string,
  saved?: SavedReportPeriod,
  doNotStore = false,
): { preset: string; setPreset: (preset: string) => void; range: DateRange; setRange: (range: DateRange) => void } {
  const [start] = useState(() => startingPeriod(defaultPreset, saved));
  const [preset, setPreset] = useState(start.preset);
  const [range, setRange] = useState<DateRange>(start.range);
  const first = useRef(true);

  useEffect(() => {
    // The starting period is already what is stored (or a saved report's).
    if (first.current) {
      first.current = false;
      return;
    }
    if (!saved && !doNotStore) storePeriod(preset, range);
  }, [preset, range.from, range.to]);

  return { preset, setPreset, range, setRange };
}
