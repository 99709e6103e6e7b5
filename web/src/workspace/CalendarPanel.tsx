import { useState } from 'preact/hooks';
import { CALENDAR_POPOVER_CLASS } from '../app';
import { useDialog } from '../ui';

export const MONTHS = [
  'Janvier', 'Février', 'Mars', 'Avril', 'Mai', 'Juin',
  'Juillet', 'Août', 'Septembre', 'Octobre', 'Novembre', 'Décembre',
];
const WEEKDAYS = ['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di'];
export const FIRST_YEAR = 1920;
export const LAST_YEAR = 2050;

export interface ShownMonth {
  year: number;
  /** 0 for January. */
  month: number;
}

/** Empty cells before the 1st (weeks start on Monday), then the days of the month. */
export function monthGrid({ year, month }: ShownMonth): Array<number | null> {
  const lead = (new Date(year, month, 1).getDay() + 6) % 7;
  const days = new Date(year, month + 1, 0).getDate();
  return [...Array<null>(lead).fill(null), ...Array.from({ length: days }, (_, i) => i + 1)];
}

function clampYear(year: number): number {
  return Math.min(LAST_YEAR, Math.max(FIRST_YEAR, year));
}

/** The month before or after, kept within the years the panel offers. */
export function shiftMonth({ year, month }: ShownMonth, delta: -1 | 1): ShownMonth {
  const index = year * 12 + month + delta;
  const next = { year: Math.floor(index / 12), month: ((index % 12) + 12) % 12 };
  if (next.year < FIRST_YEAR) return { year: FIRST_YEAR, month: 0 };
  if (next.year > LAST_YEAR) return { year: LAST_YEAR, month: 11 };
  return next;
}

const pad = (n: number) => String(n).padStart(2, '0');

interface CalendarPanelProps {
  cle: string;
  libelle: string;
  initial: ShownMonth;
  selected?: { year: number; month: number; day: number };
  onPick(value: string): void;
  onToday(): void;
  onSystem(): void;
  onClose(): void;
}

export function CalendarPanel(props: CalendarPanelProps) {
  const { cle, libelle, selected } = props;
  const [shown, setShown] = useState<ShownMonth>({ ...props.initial, year: clampYear(props.initial.year) });
  const panel = useDialog({ onClose: props.onClose });

  const years = Array.from({ length: LAST_YEAR - FIRST_YEAR + 1 }, (_, i) => FIRST_YEAR + i);

  return (
    <div
      ref={panel}
      class={`${CALENDAR_POPOVER_CLASS} kuvela-ws-cal`}
      role="dialog"
      aria-modal="true"
      aria-label={`Calendrier ${libelle}`}
      data-testid={`calendrier-popover-${cle}`}
      tabIndex={-1}
    >
      <div class="kuvela-ws-cal-head">
        <button
          type="button"
          class="kuvela-btn kuvela-btn-ghost"
          title="Reculer de 10 ans"
          data-testid={`cal-decennie-moins-${cle}`}
          onClick={() => setShown({ ...shown, year: clampYear(shown.year - 10) })}
        >
          -10a
        </button>
        <select
          class="kuvela-input"
          aria-label="Mois"
          data-testid={`cal-mois-${cle}`}
          value={shown.month}
          onChange={(e) => setShown({ ...shown, month: Number(e.currentTarget.value) })}
        >
          {MONTHS.map((name, i) => <option key={name} value={i}>{name}</option>)}
        </select>
        <select
          class="kuvela-input"
          aria-label="Année"
          data-testid={`cal-annee-${cle}`}
          value={shown.year}
          onChange={(e) => setShown({ ...shown, year: Number(e.currentTarget.value) })}
        >
          {years.map((year) => <option key={year} value={year}>{year}</option>)}
        </select>
        <button
          type="button"
          class="kuvela-btn kuvela-btn-ghost"
          title="Avancer de 10 ans"
          data-testid={`cal-decennie-plus-${cle}`}
          onClick={() => setShown({ ...shown, year: clampYear(shown.year + 10) })}
        >
          +10a
        </button>
      </div>
      <div class="kuvela-ws-cal-nav">
        <button
          type="button"
          class="kuvela-btn kuvela-btn-ghost"
          aria-label="Mois précédent"
          data-testid={`cal-mois-precedent-${cle}`}
          onClick={() => setShown(shiftMonth(shown, -1))}
        >
          ‹ Mois précédent
        </button>
        <button
          type="button"
          class="kuvela-btn kuvela-btn-ghost"
          aria-label="Mois suivant"
          data-testid={`cal-mois-suivant-${cle}`}
          onClick={() => setShown(shiftMonth(shown, 1))}
        >
          Mois suivant ›
        </button>
      </div>
      <div class="kuvela-ws-cal-grid">
        {WEEKDAYS.map((day) => <span key={day} class="kuvela-ws-cal-wd">{day}</span>)}
        {monthGrid(shown).map((day, i) =>
          day === null ? (
            <span key={`e${i}`} />
          ) : (
            <button
              type="button"
              key={day}
              class={
                selected && selected.day === day && selected.month === shown.month && selected.year === shown.year
                  ? 'kuvela-ws-cal-day kuvela-ws-cal-selected'
                  : 'kuvela-ws-cal-day'
              }
              onClick={() => props.onPick(`${pad(day)}/${pad(shown.month + 1)}/${shown.year}`)}
            >
              {day}
            </button>
          ),
        )}
      </div>
      <div class="kuvela-ws-cal-foot">
        <button type="button" class="kuvela-btn" onClick={props.onToday}>Aujourd'hui</button>
        <button type="button" class="kuvela-btn" title="Sélecteur système" onClick={props.onSystem}>Système</button>
        <button type="button" class="kuvela-btn" onClick={props.onClose}>Fermer</button>
      </div>
    </div>
  );
}
