import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type FocusEvent,
  type InputHTMLAttributes,
  type KeyboardEvent,
  type Ref,
  type RefObject,
} from 'react';
import { addDays, formatDate, parseDateInput, today } from '../../format';
import { CalendarPopup } from './CalendarPopup';
import './pickers.css';

export interface DateChange {
  target: { value: string };
}

export interface DateFieldProps
  extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'min' | 'max' | 'type'> {
  value: string;
  onChange: (event: DateChange) => void;
  min?: string;
  max?: string;
  ref?: Ref<HTMLInputElement>;
}

const CALENDAR_HEIGHT = 312;
const CALENDAR_WIDTH = 268;
const WINDOW_EDGE = 8;

function calendarPlacement(field: DOMRect): CSSProperties {
  const below = window.innerHeight - field.bottom;
  const downwards = below > CALENDAR_HEIGHT || field.top < CALENDAR_HEIGHT;
  const left = Math.max(WINDOW_EDGE, Math.min(field.left, window.innerWidth - CALENDAR_WIDTH));
  return downwards ? { top: field.bottom + 4, left } : { bottom: window.innerHeight - field.top + 4, left };
}

function assignRef<T>(ref: Ref<T> | undefined, value: T | null): void {
  if (typeof ref === 'function') ref(value);
  else if (ref) (ref as { current: T | null }).current = value;
}

// The text of the label around the field, leaving out the field itself. A
// label names its control by all the text inside it, the calendar button's
// name included, so a field labelled "From" would be announced as "From
// Choose from a calendar"; the input is named by the label's own words.
function labelTextAround(field: HTMLElement): string | undefined {
  const label = field.closest('label');
  if (!label) return undefined;
  const walker = document.createTreeWalker(label, NodeFilter.SHOW_TEXT);
  let text = '';
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!field.contains(node)) text += node.textContent ?? '';
  }
  return text.replace(/\s+/g, ' ').trim() || undefined;
}

function useOwnLabel(field: RefObject<HTMLElement | null>, named: boolean): string | undefined {
  const [label, setLabel] = useState<string | undefined>(undefined);
  // Read after every render: the label's words may change with the caller's.
  useLayoutEffect(() => {
    if (named || !field.current) return;
    const text = labelTextAround(field.current);
    if (text !== label) setLabel(text);
  });
  return named ? undefined : label;
}

// A date typed the short way ("t", "2", "10/2", "1/1/26"), stepped with the
// arrow keys or picked from a calendar. Text that is not a date never
// replaces the last good value.
export function DateField({
  value,
  onChange,
  min,
  max,
  className,
  ref,
  onFocus,
  onBlur,
  onKeyDown,
  disabled,
  placeholder = 'MM/DD/YYYY',
  ...inputAttributes
}: DateFieldProps) {
  const inputRef = useRef<HTMLInputElement | null>(null);
  const wrapRef = useRef<HTMLDivElement>(null);
  const ownLabel = useOwnLabel(wrapRef, 'aria-label' in inputAttributes || 'aria-labelledby' in inputAttributes);
  const calendarRef = useRef<HTMLDivElement>(null);
  const [editText, setEditText] = useState<string | null>(null);
  const [calendar, setCalendar] = useState<CSSProperties | null>(null);
  // The last date the user settled on (by focusing, Enter, an arrow step or
  // the calendar): text that is not a date falls back to it.
  const valueBeforeEdit = useRef(value);
  const latestValue = useRef(value);
  latestValue.current = value;

  const isAllowed = (date: string) => (!min || date >= min) && (!max || date <= max);

  const report = (next: string) => {
    if (next === latestValue.current) return;
    latestValue.current = next;
    onChange({ target: { value: next } });
  };

  const committed = (): string => {
    const text = (editText ?? '').trim();
    if (editText === null) return latestValue.current;
    if (text === '') return '';
    const parsed = parseDateInput(text);
    return parsed && isAllowed(parsed) ? parsed : valueBeforeEdit.current;
  };

  const openCalendar = () => {
    if (inputRef.current) setCalendar(calendarPlacement(inputRef.current.getBoundingClientRect()));
  };

  // The calendar closes on a press outside, a scroll outside it or a resize.
  useEffect(() => {
    if (!calendar) return undefined;
    const close = () => setCalendar(null);
    const outside = (event: Event) => {
      const target = event.target as Node;
      if (!wrapRef.current?.contains(target) && !calendarRef.current?.contains(target)) close();
    };
    const scrolled = (event: Event) => {
      if (!calendarRef.current?.contains(event.target as Node)) close();
    };
    document.addEventListener('mousedown', outside, true);
    window.addEventListener('scroll', scrolled, true);
    window.addEventListener('resize', close);
    return () => {
      document.removeEventListener('mousedown', outside, true);
      window.removeEventListener('scroll', scrolled, true);
      window.removeEventListener('resize', close);
    };
  }, [calendar]);

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const modified = event.altKey || event.metaKey;
    if (event.key === 'Enter') {
      const date = committed();
      report(date);
      valueBeforeEdit.current = date;
      setEditText(date ? formatDate(date) : '');
      setCalendar(null);
    } else if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && !modified) {
      event.preventDefault();
      const from = (editText !== null && parseDateInput(editText)) || latestValue.current || today();
      const next = addDays(from, event.key === 'ArrowUp' ? 1 : -1);
      if (isAllowed(next)) {
        report(next);
        valueBeforeEdit.current = next;
        setEditText(formatDate(next));
      }
    } else if (event.key === 'ArrowDown' && event.altKey) {
      event.preventDefault();
      openCalendar();
    } else if (event.key === 'Escape' && calendar) {
      event.preventDefault();
      event.stopPropagation();
      setCalendar(null);
    }
    onKeyDown?.(event);
  };

  const handleBlur = (event: FocusEvent<HTMLInputElement>) => {
    report(committed());
    setEditText(null);
    setCalendar(null);
    onBlur?.(event);
  };

  const pick = (date: string) => {
    report(date);
    valueBeforeEdit.current = date;
    if (document.activeElement === inputRef.current) setEditText(formatDate(date));
    setCalendar(null);
  };

  const shown = editText ?? (value ? formatDate(value) : '');

  return (
    <div ref={wrapRef} className={className ? `date-field ${className}` : 'date-field'}>
      <input
        aria-label={ownLabel}
        {...inputAttributes}
        ref={(element) => {
          inputRef.current = element;
          assignRef(ref, element);
        }}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        spellCheck={false}
        placeholder={placeholder}
        disabled={disabled}
        value={shown}
        onFocus={(event) => {
          valueBeforeEdit.current = latestValue.current;
          onFocus?.(event);
        }}
        onChange={(event) => {
          const text = event.target.value;
          setEditText(text);
          if (text.trim() === '') {
            report('');
            return;
          }
          const parsed = parseDateInput(text);
          if (parsed && isAllowed(parsed)) report(parsed);
        }}
        onKeyDown={handleKeyDown}
        onBlur={handleBlur}
      />
      <button
        type="button"
        className="date-field-calendar"
        tabIndex={-1}
        aria-label="Choose from a calendar"
        title="Choose from a calendar"
        disabled={disabled}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => (calendar ? setCalendar(null) : openCalendar())}
      >
        <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
          <rect x="2" y="3" width="12" height="11" rx="1.5" fill="none" stroke="currentColor" strokeWidth="1.3" />
          <path d="M2 6.5h12M5 1.5v3M11 1.5v3" stroke="currentColor" strokeWidth="1.3" />
        </svg>
      </button>
      {calendar && (
        <CalendarPopup ref={calendarRef} value={value} isAllowed={isAllowed} onPick={pick} style={calendar} />
      )}
    </div>
  );
}
