// The generator's writer sets the whole graphics state before every line,
// rectangle and word it draws: line width, dash, joins, colour space, colour
// and opacity, about ten operators for a two-point grid segment. A long table
// draws tens of thousands of them. The writer's documents skip an operator
// that would set what is already set, so a page carries only its changes.

/** The named graphics states of a page, as the writer keeps them. */
type ExtGStates = { [name: string]: { data?: { [key: string]: unknown } } | undefined };

/** The part of the writer's document this touches. */
interface ContentWriter {
  page: { ext_gstates?: ExtGStates; content?: unknown; [TRACKER]?: StateTracker };
  addContent(data: string): unknown;
}

/** A stream object of the writer: it takes text lines or bytes, and is finalized once. */
interface StreamObject {
  write(chunk: unknown): unknown;
  finalize(): unknown;
  [PENDING_LINES]?: string[];
}

/** What the operators in force set, by state entry: the operator text, or an opacity. */
type GraphicsState = { [entry: string]: string | number | undefined };

/** The state entry each state operator sets: a side's colour operators share one. */
const ENTRY_OF: { readonly [operator: string]: string } = {
  w: 'w',
  d: 'd',
  j: 'j',
  J: 'J',
  M: 'M',
  cs: 'fillSpace',
  CS: 'strokeSpace',
  sc: 'fill',
  scn: 'fill',
  g: 'fill',
  rg: 'fill',
  k: 'fill',
  SC: 'stroke',
  SCN: 'stroke',
  G: 'stroke',
  RG: 'stroke',
  K: 'stroke',
};

// The last characters of the state operators and of the named-state one: most
// operators (paths, painting, text) are let through on that alone.
const STATE_ENDINGS = new Set([...Object.keys(ENTRY_OF), 'gs'].map((operator) => operator.charCodeAt(operator.length - 1)));

// Setting a colour space also resets that side's colour to the space's default;
// a device colour operator also sets its side's colour space.
const CLEARS: { readonly [operator: string]: string } = {
  cs: 'fill',
  CS: 'stroke',
  g: 'fillSpace',
  rg: 'fillSpace',
  k: 'fillSpace',
  G: 'strokeSpace',
  RG: 'strokeSpace',
  K: 'strokeSpace',
};

type Opacity = { ca?: number; CA?: number };

// An opacity state's effect, by state dictionary; null when it sets more than opacity.
const opacities = new WeakMap<object, Opacity | null>();

function opacityOf(dictionary: { [key: string]: unknown } | undefined): Opacity | null {
  if (!dictionary) return null;
  let opacity = opacities.get(dictionary);
  if (opacity === undefined) {
    const { ca, CA } = dictionary;
    opacity = Object.keys(dictionary).every((key) => key === 'Type' || key === 'ca' || key === 'CA')
      ? { ...(typeof ca === 'number' ? { ca } : {}), ...(typeof CA === 'number' ? { CA } : {}) }
      : null;
    opacities.set(dictionary, opacity);
  }
  return opacity;
}

/** What a page's content has set so far, along its save/restore stack. */
export class StateTracker {
  // A saved level shares its parent's state until it sets something itself.
  private levels: GraphicsState[] = [{}];
  private owned: boolean[] = [true];
  // Once the stack can no longer be followed, every operator is written.
  private lost = false;

  /** Whether the operator must be written, given the page's named graphics states; a written one updates the state. */
  admit(data: string, extGStates: ExtGStates | undefined): boolean {
    if (this.lost) return true;
    if (data === 'q') return this.save();
    if (data === 'Q') return this.restore();
    // Several operators in one piece may hide a save or a restore.
    if (data.includes('\n')) return this.lose();
    if (!STATE_ENDINGS.has(data.charCodeAt(data.length - 1))) return true;
    const space = data.lastIndexOf(' ');
    const operator = space < 0 ? data : data.slice(space + 1);
    if (operator === 'gs') return this.admitOpacity(opacityOf(extGStates?.[data.slice(1, space)]?.data));
    const entry = ENTRY_OF[operator];
    if (entry === undefined) return true;
    if (this.top()[entry] === data) return false;
    const state = this.writable();
    state[entry] = data;
    const cleared = CLEARS[operator];
    if (cleared) state[cleared] = undefined;
    return true;
  }

  private admitOpacity(opacity: Opacity | null): boolean {
    if (!opacity) return this.forget();
    const current = this.top();
    const unchanged = (key: 'ca' | 'CA') => opacity[key] === undefined || current[key] === opacity[key];
    if (unchanged('ca') && unchanged('CA')) return false;
    const state = this.writable();
    if (opacity.ca !== undefined) state.ca = opacity.ca;
    if (opacity.CA !== undefined) state.CA = opacity.CA;
    return true;
  }

  private top(): GraphicsState {
    return this.levels[this.levels.length - 1]!;
  }

  private save(): true {
    this.levels.push(this.top());
    this.owned.push(false);
    return true;
  }

  private restore(): true {
    if (this.levels.length === 1) return this.lose();
    this.levels.pop();
    this.owned.pop();
    return true;
  }

  private writable(): GraphicsState {
    const top = this.levels.length - 1;
    if (!this.owned[top]) {
      this.levels[top] = { ...this.levels[top] };
      this.owned[top] = true;
    }
    return this.levels[top]!;
  }

  /** After a state whose effect is not known here, nothing set before it counts as set. */
  private forget(): true {
    const top = this.levels.length - 1;
    this.levels[top] = {};
    this.owned[top] = true;
    return true;
  }

  private lose(): true {
    this.lost = true;
    return true;
  }
}

// Kept on the page and on the stream objects themselves: they are reached for every operator.
const TRACKER = Symbol('graphics state tracker');
const PENDING_LINES = Symbol('pending content lines');
const patched = new WeakSet<object>();

/**
 * Makes every later document of the writer's class (the one `document`
 * belongs to) skip repeated state operators and gather its content lines into
 * one write. Done once per class.
 */
export function writeLeanContent(document: unknown): void {
  const writer = document as ContentWriter | null;
  if (!writer || typeof writer.addContent !== 'function' || typeof writer.page !== 'object') return;
  skipRepeatedState(Object.getPrototypeOf(writer) as ContentWriter);
  const stream = writer.page.content as StreamObject | undefined;
  if (stream && typeof stream.write === 'function' && typeof stream.finalize === 'function') gatherLines(Object.getPrototypeOf(stream) as StreamObject);
}

/**
 * A stream object turns every text line it is given into bytes of its own, and
 * joins them all when it is finalized: a page of a long table gives thousands.
 * Its lines are kept as text and handed over as one, with the line breaks the
 * stream would have put between them, before any bytes and at the end.
 */
function gatherLines(prototype: StreamObject): void {
  if (patched.has(prototype)) return;
  patched.add(prototype);
  const { write, finalize } = prototype;
  const flush = (stream: StreamObject) => {
    const lines = stream[PENDING_LINES];
    if (!lines?.length) return;
    stream[PENDING_LINES] = undefined;
    write.call(stream, lines.join('\n'));
  };
  prototype.write = function (this: StreamObject, chunk: unknown) {
    if (typeof chunk !== 'string') {
      flush(this);
      return write.call(this, chunk);
    }
    (this[PENDING_LINES] ??= []).push(chunk);
    return undefined;
  };
  prototype.finalize = function (this: StreamObject) {
    flush(this);
    return finalize.call(this);
  };
}

function skipRepeatedState(prototype: ContentWriter): void {
  if (patched.has(prototype)) return;
  patched.add(prototype);
  const addContent = prototype.addContent;
  prototype.addContent = function (this: ContentWriter, data: string) {
    const page = this.page;
    if (typeof data !== 'string' || !page) return addContent.call(this, data);
    if (!(page[TRACKER] ??= new StateTracker()).admit(data, page.ext_gstates)) return this;
    return addContent.call(this, data);
  };
}
