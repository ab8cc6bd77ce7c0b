import { useEffect, useRef, useState } from 'react';
import { usePrefs } from '../companyData';
import { formatMoney, periodRange, PERIOD_PRESETS, today } from '../format';
import { TRANSACTION_KIND_LABELS } from '../ledger';
import { DateField, HelpDot, useDismiss } from '../ui';
import {
  DEFAULT_REGISTER_FILTER,
  registerFilterActive,
  registerFilterCount,
  type ColumnLabels,
  type RegisterFilter,
  type RegisterStatus,
} from './registerModel';

export interface RegisterFilterBarProps {
  filter: RegisterFilter;
  onChange: (filter: RegisterFilter) => void;
  // The lists of the panel, read when it opens.
  loadChoices: () => Promise<{ kinds: string[]; payees: string[] }>;
  matched: number;
  total: number;
  debits: number;
  credits: number;
  labels: ColumnLabels;
}

const STATUSES: [RegisterStatus, string][] = [
  ['all', 'All'],
  ['reconciled', 'Reconciled'],
  ['cleared', 'Cleared'],
  ['neither', 'Neither'],
];

const SEARCH_PAUSE_MS = 250;

export function RegisterFilterBar({ filter, onChange, loadChoices, matched, total, debits, credits, labels }: RegisterFilterBarProps) {
  const { prefs } = usePrefs();
  const [open, setOpen] = useState(false);
  const [choices, setChoices] = useState<{ kinds: string[]; payees: string[] } | null>(null);
  const [search, setSearch] = useState(filter.search);
  const panelRef = useRef<HTMLDivElement>(null);
  const count = registerFilterCount(filter);

  useEffect(() => setSearch(filter.search), [filter.search]);

  // Each keystroke doesn't search: the register is searched once typing
  // pauses.
  useEffect(() => {
    if (search === filter.search) return undefined;
    const timer = setTimeout(() => onChange({ ...filter, search }), SEARCH_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [search]);

  useDismiss(open, panelRef, () => setOpen(false));
  useEffect(() => {
    if (!open) return undefined;
    let live = true;
    loadChoices().then((answer) => live && setChoices(answer), () => undefined);
    return () => {
      live = false;
    };
  }, [open]);

  const choosePreset = (preset: string) => {
    if (preset === 'all') onChange({ ...filter, datePreset: 'all', from: '', to: '' });
    else if (preset === 'custom') onChange({ ...filter, datePreset: 'custom' });
    else {
      const range = periodRange(preset, today(), prefs.fiscalStartMonth);
      onChange({ ...filter, datePreset: preset, from: range?.from ?? '', to: range?.to ?? '' });
    }
  };

  const kinds = [...(choices?.kinds ?? [])].sort((a, b) =>
    (TRANSACTION_KIND_LABELS[a] ?? a).localeCompare(TRANSACTION_KIND_LABELS[b] ?? b),
  );

  return (
    <div className="register-filter-bar">
      <div className="register-filter-row">
        <label className="register-search">
          <span className="visually-hidden">Search this register</span>
          <input
            type="search"
            aria-label="Search this register"
            placeholder="Payee, memo, ref, account, $amt, >$amt, <$amt"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            onKeyDown={(e) => e.key === 'Enter' && onChange({ ...filter, search })}
          />
        </label>
        <HelpDot guide="finding-transactions" section="filter">
          What you can search for
        </HelpDot>
        <div className="menu-anchor" ref={panelRef}>
          <button type="button" className="secondary" aria-expanded={open} onClick={() => setOpen(!open)}>
            {count > 0 ? `Filter (${count})` : 'Filter'}
          </button>
          {open && (
            <div className="register-filter-panel" role="dialog" aria-label="Filter register">
              <h3>Filter register</h3>
              <label className="field">
                <span>Status</span>
                <select value={filter.status} onChange={(e) => onChange({ ...filter, status: e.target.value as RegisterStatus })}>
                  {STATUSES.map(([value, label]) => (
                    <option key={value} value={value}>
                      {label}
                    </option>
                  ))}
                </select>
              </label>
              <label className="field">
                <span>Type</span>
                <select value={filter.kind} onChange={(e) => onChange({ ...filter, kind: e.target.value })}>
                  <option value="all">All</option>
                  {kinds.map((kind) => (
                    <option key={kind} value={kind}>
                      {TRANSACTION_KIND_LABELS[kind] ?? kind}
                    </option>
                  ))}
                </select>
              </label>
              <label className="field">
                <span>Payee</span>
                <select value={filter.payee} onChange={(e) => onChange({ ...filter, payee: e.target.value })}>
                  <option value="">All</option>
                  {(choices?.payees ?? []).map((name) => (
                    <option key={name} value={name}>
                      {name}
                    </option>
                  ))}
                </select>
              </label>
              <label className="field">
                <span>Date</span>
                <select value={filter.datePreset} onChange={(e) => choosePreset(e.target.value)}>
                  <option value="all">All dates</option>
                  {PERIOD_PRESETS.map((preset) => (
                    <option key={preset.id} value={preset.id}>
                      {preset.label}
                    </option>
                  ))}
                  <option value="custom">Custom</option>
                </select>
              </label>
              <div className="field-row">
                <label className="field">
                  <span>From</span>
                  <DateField value={filter.from} onChange={(e) => onChange({ ...filter, from: e.target.value, datePreset: 'custom' })} />
                </label>
                <label className="field">
                  <span>To</span>
                  <DateField value={filter.to} onChange={(e) => onChange({ ...filter, to: e.target.value, datePreset: 'custom' })} />
                </label>
              </div>
              <div className="form-actions">
                <button type="button" className="secondary" onClick={() => onChange({ ...DEFAULT_REGISTER_FILTER, search: filter.search })}>
                  Reset
                </button>
                <span className="spacer" />
                <button type="button" className="primary" onClick={() => setOpen(false)}>
                  Done
                </button>
              </div>
            </div>
          )}
        </div>
      </div>
      {registerFilterActive(filter) && (
        <p className="register-filter-summary">
          {`${matched} of ${total} lines · ${labels.debit}: ${formatMoney(debits)} · ${labels.credit}: ${formatMoney(credits)} `}
          <button type="button" className="link-button" onClick={() => onChange(DEFAULT_REGISTER_FILTER)}>
            Clear
          </button>
        </p>
      )}
    </div>
  );
}
