import { useEffect, useState, type CSSProperties, type Ref } from 'react';
import { addDays, formatDate, MONTH_NAMES, parseIsoDate, today as todayDate } from '../../format';

export const WEEKDAY_ABBREVIATIONS = ['Su', 'Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa'] as const;

export interface CalendarPopupProps {
  value: string;
  isAllowed: (date: string) => boolean;
  onPick: (date: string) => void;
  style?: CSSProperties;
  ref?: Ref<HTMLDivElement>;
}

const monthOf = (date: string) => date.slice(0, 7);

function monthStart(month: string): string {
  return `${month}-01`;
}

function stepMonth(month: string, step: number): string {
  const [y, m] = month.split('-').map(Number);
  const total = y * 12 + (m - 1) + step;
  return `${Math.floor(total / 12)}-${String((total % 12) + 1).padStart(2, '0')}`;
}

// The days shown for a month: from the Sunday on or before the 1st, six
// weeks, or five when the sixth week would lie wholly in the next month.
export function calendarDays(month: string): string[] {
  const first = monthStart(month);
  const start = addDays(first, -parseIsoDate(first).getDay());
  const days = Array.from({ length: 42 }, (_, i) => addDays(start, i));
  return monthOf(days[35]) !== month ? days.slice(0, 35) : days;
}

export function CalendarPopup({ value, isAllowed, onPick, style, ref }: CalendarPopupProps) {
  const today = todayDate();
  const [month, setMonth] = useState(monthOf(value || today));

  // When the chosen date moves to another month, the calendar follows it.
  useEffect(() => {
    if (value) setMonth(monthOf(value));
  }, [value]);

  const [year, monthNumber] = month.split('-').map(Number);
  return (
    <div
      ref={ref}
      className="calendar-popup"
      style={style}
      role="dialog"
      aria-label="Calendar"
      // Pressing in the calendar leaves the focus in the date field.
      onMouseDown={(event) => event.preventDefault()}
    >
      <div className="calendar-head">
        <button type="button" tabIndex={-1} aria-label="Previous month" title="Previous month" onClick={() => setMonth(stepMonth(month, -1))}>
          ‹
        </button>
        <span className="calendar-title">
          {MONTH_NAMES[monthNumber - 1]} {year}
        </span>
        <button type="button" tabIndex={-1} aria-label="Next month" title="Next month" onClick={() => setMonth(stepMonth(month, 1))}>
          ›
        </button>
      </div>
      <div className="calendar-grid">
        {WEEKDAY_ABBREVIATIONS.map((day) => (
          <span key={day} className="calendar-weekday">
            {day}
          </span>
        ))}
        {calendarDays(month).map((day) => (
          <button
            key={day}
            type="button"
            tabIndex={-1}
            aria-label={formatDate(day)}
            className={[
              'calendar-day',
              monthOf(day) !== month ? 'outside' : '',
              day === value ? 'selected' : '',
              day === today ? 'today' : '',
            ]
              .filter(Boolean)
              .join(' ')}
            disabled={!isAllowed(day)}
            onClick={() => onPick(day)}
          >
            {Number(day.slice(8))}
          </button>
        ))}
      </div>
      <div className="calendar-foot">
        <button type="button" tabIndex={-1} className="link-button" disabled={!isAllowed(today)} onClick={() => onPick(today)}>
          Today
        </button>
        <span className="calendar-hint">Or type t, 2, 10/2, 1/1/26</span>
      </div>
    </div>
  );
}
