import { useRef, useState } from 'preact/hooks';
import {
  checkDateWhileTyping,
  dateSegmentAt,
  DATE_REQUIRED_MESSAGE,
  isoToFr,
  maskDateInput,
  parseDateFr,
  todayFr,
  type FieldSpec,
} from '../core';
import { BACK_CALENDAR_EVENT } from '../app';
import { Icon, lazyComponent } from '../ui';
import type { ShownMonth } from './CalendarPanel';
import { usePageEvent } from './hooks';

// The month calendar loads when first opened.
const CalendarPanel = lazyComponent(() => import('./CalendarPanel').then((m) => m.CalendarPanel));

const DOUBLE_TAP_MS = 320;

interface DateInputProps {
  field: FieldSpec;
  label: string;
  value: string;
  /** Message of the last save attempt, shown when the input has none of its own. */
  saveError?: string;
  onChange(value: string): void;
}

function validDateParts(value: string) {
  const check = parseDateFr(value);
  if (!check.valide || !check.iso) return undefined;
  const [year, month, day] = check.iso.split('-').map(Number);
  return { year, month: month - 1, day };
}

function monthToOpen(value: string): ShownMonth {
  const parts = validDateParts(value);
  if (parts) return { year: parts.year, month: parts.month };
  const now = new Date();
  return { year: now.getFullYear(), month: now.getMonth() };
}

export function DateInput({ field, label, value, saveError, onChange }: DateInputProps) {
  const [ownMessage, setOwnMessage] = useState<string | undefined>(undefined);
  const [calendarOpen, setCalendarOpen] = useState(false);
  const wrapper = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const lastTap = useRef(0);
  const required = field.obligatoire === true;

  const store = (text: string, message: string | undefined) => {
    onChange(text);
    setOwnMessage(message);
  };
  const close = () => setCalendarOpen(false);

  usePageEvent(BACK_CALENDAR_EVENT, close, calendarOpen);
  usePageEvent(
    'mousedown',
    (event) => {
      if (!wrapper.current?.contains(event.target as Node)) close();
    },
    calendarOpen,
  );

  const selectSegment = () => {
    const el = input.current;
    if (!el) return;
    const { start, end } = dateSegmentAt(el.selectionStart ?? 0);
    el.setSelectionRange(start, Math.min(end, el.value.length));
  };
  const onTouchEnd = () => {
    const now = Date.now();
    if (now - lastTap.current <= DOUBLE_TAP_MS) {
      // Let the caret land first, then widen it to the segment under it.
      setTimeout(selectSegment, 0);
      lastTap.current = 0;
    } else {
      lastTap.current = now;
    }
  };
  const onBlur = () => {
    if (value.trim() === '') setOwnMessage(required ? DATE_REQUIRED_MESSAGE : undefined);
    else setOwnMessage(parseDateFr(value).erreur);
  };
  const openSystemPicker = () => {
    const el = picker.current;
    if (!el) return;
    const iso = parseDateFr(value).iso;
    el.value = iso ?? '';
    try {
      el.showPicker();
    } catch {
      el.click();
    }
  };
  const onSystemChoice = (iso: string) => {
    if (!iso) return;
    const text = isoToFr(iso);
    store(text, parseDateFr(text).erreur);
    close();
  };

  const message = ownMessage ?? saveError;
  return (
    <div class="kuvela-ws-date" ref={wrapper}>
      <div class="kuvela-ws-date-row">
        <input
          ref={input}
          id={field.cle}
          class="kuvela-input"
          type="text"
          inputMode="numeric"
          maxLength={10}
          placeholder="JJ/MM/AAAA"
          autoComplete="off"
          data-testid={`champ-${field.cle}`}
          required={required}
          aria-invalid={message ? true : undefined}
          aria-describedby={message ? `erreur-date-${field.cle}` : undefined}
          value={value}
          onInput={(e) => {
            const masked = maskDateInput(e.currentTarget.value);
            e.currentTarget.value = masked;
            store(masked, checkDateWhileTyping(masked, required).erreur);
          }}
          onBlur={onBlur}
          onDblClick={selectSegment}
          onTouchEnd={onTouchEnd}
        />
        <button
          type="button"
          class="kuvela-btn kuvela-ws-cal-btn"
          title="Choisir dans le calendrier (sélection directe année / décennie)"
          aria-label={`Ouvrir le calendrier pour ${field.libelle}`}
          aria-expanded={calendarOpen}
          data-testid={`calendrier-${field.cle}`}
          onClick={() => setCalendarOpen(!calendarOpen)}
        >
          <Icon name="calendrier" />
        </button>
      </div>
      {/* Outside the row: the calendar leaves it usable while the rest is inert. */}
      <input
        ref={picker}
        data-dialog-keep
        type="date"
        class="kuvela-ws-native-date"
        tabIndex={-1}
        aria-label={`Sélecteur système pour ${label}`}
        data-testid={`datepicker-${field.cle}`}
        onChange={(e) => onSystemChoice(e.currentTarget.value)}
      />
      {calendarOpen && (
        <CalendarPanel
          cle={field.cle}
          libelle={field.libelle}
          initial={monthToOpen(value)}
          selected={validDateParts(value)}
          onPick={(text) => {
            store(text, parseDateFr(text).erreur);
            close();
          }}
          onToday={() => {
            store(todayFr(), undefined);
            close();
          }}
          onSystem={openSystemPicker}
          onClose={close}
        />
      )}
      {message && (
        <p
          id={`erreur-date-${field.cle}`}
          class="kuvela-ws-field-error"
          role={ownMessage ? 'alert' : undefined}
          data-testid={`erreur-date-${field.cle}`}
        >
          {message}
        </p>
      )}
    </div>
  );
}
