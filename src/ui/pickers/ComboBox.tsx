import { Fragment, useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { rankOptions } from './rankOptions';
import { listPlacement, useFollowAnchor } from './placement';
import '../ui.css';
import './pickers.css';

export interface ComboOption {
  id: number | string;
  name: string;
  group?: string;
  hint?: string;
  type?: string;
}

export interface ComboBoxProps {
  options: readonly ComboOption[];
  selectedId?: number | string | null;
  selectedName?: string | null;
  onSelect: (id: number | string | null) => void;
  onCreate?: (name: string) => void;
  createOnBlur?: boolean;
  createLabel?: string;
  createWhenEmpty?: boolean;
  placeholder?: string;
  disabled?: boolean;
  ariaLabel?: string;
  autoFocus?: boolean;
  // Whether taking the focus opens the list. A form wants it (tab into the
  // field, see the choices); a report's filter does not: tabbing past it
  // must not drop a list over the report. A click still opens it.
  openOnFocus?: boolean;
}

type Row = { kind: 'option'; option: ComboOption } | { kind: 'add' };

const sameName = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

// The type-to-search chooser for payees, products and other named records,
// with an optional "Add" row that creates a record from the typed name.
export function ComboBox({
  options,
  selectedId = null,
  selectedName = null,
  onSelect,
  onCreate,
  createOnBlur = false,
  createLabel = 'Add',
  createWhenEmpty = false,
  placeholder = 'Start typing a name…',
  disabled,
  ariaLabel,
  autoFocus,
  openOnFocus = true,
}: ComboBoxProps) {
  const listId = useId();
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const shownName = options.find((o) => o.id === selectedId)?.name ?? selectedName ?? '';
  const [text, setText] = useState(shownName);
  const [typed, setTyped] = useState(false);
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const leftByTab = useRef(false);
  const quietFirstFocus = useRef(Boolean(autoFocus));

  // While the list is closed the input shows the selection.
  useEffect(() => {
    if (!open) setText(shownName);
  }, [shownName, open]);

  useEffect(() => {
    if (autoFocus) inputRef.current?.focus();
  }, []);

  const query = typed ? text : '';
  const ranked = rankOptions(options, query);
  const trimmed = text.trim();
  const exact = trimmed === '' ? undefined : options.find((o) => sameName(o.name, trimmed));
  const emptyMode = createWhenEmpty && (!typed || trimmed === '');
  const showAdd = Boolean(onCreate) && ((typed && trimmed !== '' && !exact) || emptyMode);
  const rows: Row[] = ranked.map((option) => ({ kind: 'option', option }) as Row);
  if (showAdd) rows.push({ kind: 'add' });
  const current = Math.min(highlight, rows.length - 1);

  const placement = useFollowAnchor(open, inputRef, (box) => listPlacement(box, window.innerHeight));

  useEffect(() => {
    if (!open) return;
    const row = listRef.current?.querySelector<HTMLElement>(`[data-row="${current}"]`);
    row?.scrollIntoView?.({ block: 'nearest' });
  }, [open, current]);

  const openList = () => {
    const selectedIndex = ranked.findIndex((o) => o.id === selectedId);
    setHighlight(typed ? 0 : Math.max(0, selectedIndex));
    setOpen(true);
  };

  const close = () => {
    setOpen(false);
    setTyped(false);
  };

  const choose = (row: Row) => {
    close();
    if (row.kind === 'add') {
      setText(shownName);
      onCreate?.(emptyMode ? '' : trimmed);
    } else {
      setText(row.option.name);
      onSelect(row.option.id);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        if (!open) openList();
        else setHighlight(Math.min(current + 1, rows.length - 1));
        break;
      case 'ArrowUp':
        event.preventDefault();
        if (open) setHighlight(Math.max(current - 1, 0));
        break;
      case 'Enter':
        if (open && rows.length > 0) {
          event.preventDefault();
          choose(rows[current]);
        }
        break;
      case 'Tab':
        if (open && typed && trimmed !== '' && rows.length > 0) {
          leftByTab.current = true;
          choose(rows[current]);
        }
        break;
      case 'Escape':
        if (open) {
          event.preventDefault();
          event.stopPropagation();
          close();
          setText(shownName);
        }
        break;
      default:
    }
  };

  const onBlur = () => {
    if (leftByTab.current) {
      leftByTab.current = false;
      return;
    }
    const wasTyped = typed;
    close();
    if (!wasTyped) {
      setText(shownName);
      return;
    }
    if (trimmed === '') {
      if (selectedId !== null && selectedId !== undefined) onSelect(null);
      setText('');
    } else if (exact) {
      setText(exact.name);
      if (exact.id !== selectedId) onSelect(exact.id);
    } else if (createOnBlur && onCreate) {
      onCreate(trimmed);
    } else {
      setText(shownName);
    }
  };

  const rowId = (index: number) => `${listId}-row-${index}`;

  return (
    <div className="combo-box">
      <input
        ref={inputRef}
        type="text"
        className="combo-input"
        role="combobox"
        aria-label={ariaLabel}
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={open && rows.length > 0 ? rowId(current) : undefined}
        autoComplete="off"
        spellCheck={false}
        placeholder={placeholder}
        disabled={disabled}
        value={text}
        onFocus={(event) => {
          event.currentTarget.select();
          setTyped(false);
          if (quietFirstFocus.current) {
            quietFirstFocus.current = false;
            return;
          }
          if (openOnFocus) openList();
        }}
        onClick={(event) => {
          if (!typed) event.currentTarget.select();
          if (!open) openList();
        }}
        onChange={(event) => {
          setText(event.target.value);
          setTyped(true);
          setHighlight(0);
          setOpen(true);
        }}
        onKeyDown={onKeyDown}
        onBlur={onBlur}
      />
      {open && rows.length > 0 && (
        <div
          ref={listRef}
          id={listId}
          role="listbox"
          className="combo-list"
          style={placement ?? undefined}
        >
          {rows.map((row, index) => {
            const group = row.kind === 'option' ? row.option.group : undefined;
            const previous = rows[index - 1];
            const previousGroup = previous?.kind === 'option' ? previous.option.group : undefined;
            const header = row.kind === 'option' && group && group !== previousGroup;
            return (
              <Fragment key={row.kind === 'add' ? 'add' : `o-${row.option.id}`}>
                {header && (
                  <div className="combo-group" role="presentation">
                    {group}
                  </div>
                )}
                <div
                  id={rowId(index)}
                  data-row={index}
                  role="option"
                  aria-selected={index === current}
                  className={[
                    'combo-row',
                    index === current ? 'highlighted' : '',
                    row.kind === 'add' ? 'combo-add' : '',
                    row.kind === 'option' && row.option.id === selectedId ? 'selected' : '',
                  ]
                    .filter(Boolean)
                    .join(' ')}
                  onMouseDown={(event) => {
                    event.preventDefault();
                    choose(row);
                  }}
                  onMouseEnter={() => setHighlight(index)}
                >
                  {row.kind === 'add' ? (
                    emptyMode ? `+ ${createLabel}…` : `+ ${createLabel} “${trimmed}”`
                  ) : (
                    <>
                      <span className="combo-name">{row.option.name}</span>
                      {row.option.hint && <span className="combo-hint">{row.option.hint}</span>}
                      {row.option.type && <span className="combo-type">{row.option.type}</span>}
                    </>
                  )}
                </div>
              </Fragment>
            );
          })}
        </div>
      )}
    </div>
  );
}
