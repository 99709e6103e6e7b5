import { useRef, useState } from 'preact/hooks';
import { CHANGE_CATEGORIES, releaseNotesView, type ChangeCategory, type ReleaseChange } from './releaseNotes';

export type NotesFilter = 'Tout' | ChangeCategory;
const FILTERS: readonly NotesFilter[] = ['Tout', ...CHANGE_CATEGORIES];

const CATEGORY_BADGE: Record<ChangeCategory, string> = {
  Nouveautés: 'kuvela-badge kuvela-badge-vert',
  Améliorations: 'kuvela-badge kuvela-badge-neutre',
  Corrections: 'kuvela-badge kuvela-badge-orange',
};

/** "filtre-maj-" and the label lower-cased without accents. */
function filterTestId(filter: NotesFilter): string {
  return `filtre-maj-${filter
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()}`;
}

function matches(change: ReleaseChange, filter: NotesFilter): boolean {
  return filter === 'Tout' || change.categorie === filter;
}

function FilterTabs({ filter, onSelect }: { filter: NotesFilter; onSelect(filter: NotesFilter): void }) {
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);
  const move = (event: KeyboardEvent, index: number) => {
    const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const next = (index + step + FILTERS.length) % FILTERS.length;
    onSelect(FILTERS[next]!);
    tabs.current[next]?.focus();
  };
  return (
    <div class="kuvela-maj-tabs" role="tablist" aria-label="Filtrer le journal des modifications">
      {FILTERS.map((item, index) => (
        <button
          key={item}
          ref={(el) => {
            tabs.current[index] = el;
          }}
          type="button"
          role="tab"
          id={`onglet-${filterTestId(item)}`}
          aria-selected={item === filter}
          aria-controls="journal-maj-versions"
          tabIndex={item === filter ? 0 : -1}
          class={item === filter ? 'kuvela-btn kuvela-btn-primary' : 'kuvela-btn'}
          data-testid={filterTestId(item)}
          onClick={() => onSelect(item)}
          onKeyDown={(event) => move(event, index)}
        >
          {item}
        </button>
      ))}
    </div>
  );
}

/** The built-in release notes, readable without Internet, filtered by category. */
export function ReleaseNotesCard() {
  const [filter, setFilter] = useState<NotesFilter>('Tout');
  const notes = releaseNotesView();
  return (
    <section class="kuvela-card kuvela-maj-card" aria-labelledby="titre-journal-maj">
      <h3 id="titre-journal-maj">Journal des nouveautés (consultable sans Internet)</h3>
      <FilterTabs filter={filter} onSelect={setFilter} />
      <div id="journal-maj-versions" role="tabpanel" aria-labelledby={`onglet-${filterTestId(filter)}`}>
        {notes.versions.map((entry, index) => {
          const shown = entry.changements.filter((change) => matches(change, filter));
          if (shown.length === 0) return null;
          return (
            <details key={entry.version} class="kuvela-maj-version" data-testid={`bloc-version-${entry.version}`} open={index === 0}>
              <summary>
                <span>
                  Version {entry.version} — {entry.date}
                  {index === 0 ? ' (Version actuelle)' : ''}
                </span>
                <span class={`kuvela-badge ${index === 0 ? 'kuvela-badge-vert' : 'kuvela-badge-gris'}`}>
                  {shown.length} {shown.length === 1 ? 'point' : 'points'}
                </span>
              </summary>
              <p class="kuvela-maj-muted">{entry.resume}</p>
              <ul class="kuvela-maj-changes">
                {shown.map((change) => (
                  <li key={change.texte}>
                    <span class={CATEGORY_BADGE[change.categorie]}>{change.categorie}</span>
                    <span>{change.texte}</span>
                  </li>
                ))}
              </ul>
            </details>
          );
        })}
      </div>
    </section>
  );
}
