// The PDF generator and its fonts: two separately shipped resources, loaded
// on the first document output only and kept for the page's life.

/** The family name the document descriptions use. */
export const PDF_FONT_FAMILY = 'Roboto';

export type ProgressFn = (fraction: number) => void;

interface PdfDocument {
  getBase64(): Promise<string>;
  /** The generator's own document, which holds the faces it parsed. */
  pdfDocumentPromise?: Promise<unknown>;
}

/** A face as registered: its file in the virtual file system, or the face already parsed from it. */
type FontFace = string | object;
type FontFamily = { [style: string]: FontFace };

export interface PdfGenerator {
  addVirtualFileSystem(vfs: { [file: string]: string }): void;
  setFonts(fonts: { [family: string]: FontFamily }): void;
  setProgressCallback(callback: ProgressFn | undefined): void;
  createPdf(definition: object, options?: object): PdfDocument;
}

const FONT_FILES = Object.freeze({
  normal: 'Roboto-Regular.ttf',
  bold: 'Roboto-Medium.ttf',
  italics: 'Roboto-Italic.ttf',
  bolditalics: 'Roboto-MediumItalic.ttf',
});

/** The Roboto family as registered: a style whose file is absent falls back to the regular face. */
export function robotoFamily(vfs: { [file: string]: unknown }): { [style: string]: string } {
  const family: { [style: string]: string } = {};
  for (const [style, file] of Object.entries(FONT_FILES)) family[style] = file in vfs ? file : FONT_FILES.normal;
  return family;
}

function moduleDefault<T>(loaded: unknown): T {
  const value = loaded as { default?: T };
  return (value.default ?? loaded) as T;
}

let loading: Promise<PdfGenerator> | null = null;
let loads = 0;
let family: FontFamily = {};

/** What a parsed face answers for a text: its glyphs and their positions in font units. */
interface GlyphRun {
  glyphs: unknown[];
  positions: GlyphPosition[];
}
interface GlyphPosition {
  xAdvance: number;
  yAdvance: number;
  xOffset: number;
  yOffset: number;
}
interface ParsedFace {
  layout(text: string, features?: unknown): GlyphRun;
  unitsPerEm: number;
}

// Past this many words (a few megabytes) a face forgets the ones it shaped and starts again.
const SHAPED_WORDS_LIMIT = 20_000;
let shapedWords = 0;

/**
 * The writer scales the positions of a run it is given in place: each caller
 * gets positions of its own, over glyphs that are only read.
 */
function copyOfRun(run: GlyphRun): GlyphRun {
  const positions = run.positions.map(({ xAdvance, yAdvance, xOffset, yOffset }) => ({ xAdvance, yAdvance, xOffset, yOffset }));
  return Object.assign(Object.create(Object.getPrototypeOf(run) as object) as GlyphRun, run, { positions });
}

/**
 * Each document's writer shapes the words it meets once, for that document
 * only: a list's words (codes, names, amounts) come back in every list. The
 * face keeps the runs it shaped for the life of the context, so a later
 * document shapes only its new words. Shaping with explicit features is left
 * as it is.
 */
function rememberShapedWords(face: ParsedFace): ParsedFace {
  const shape = face.layout.bind(face);
  let runs = new Map<string, GlyphRun>();
  face.layout = (text: string, features?: unknown) => {
    if (features != null) return shape(text, features);
    let run = runs.get(text);
    if (!run) {
      if (runs.size >= SHAPED_WORDS_LIMIT) runs = new Map();
      run = shape(text);
      runs.set(text, run);
      shapedWords += 1;
    }
    return copyOfRun(run);
  };
  return face;
}

function parsedFace(faces: unknown, style: string): ParsedFace | undefined {
  const face = (faces as { [style: string]: { font?: { layout?: unknown; unitsPerEm?: unknown } } | undefined } | undefined)?.[style]?.font;
  return face && typeof face.layout === 'function' && typeof face.unitsPerEm === 'number' ? (face as ParsedFace) : undefined;
}

// The writer shapes a text word by word, each word with the spaces that follow it.
const WRITER_WORDS = /[^ \t]*[ \t]|[^ \t]+$/g;

// The advance of each word a kept face measured, in font units.
const wordAdvances = new WeakMap<ParsedFace, Map<string, number>>();

function advanceOf(face: ParsedFace, word: string): number {
  let advances = wordAdvances.get(face);
  if (!advances) wordAdvances.set(face, (advances = new Map()));
  let units = advances.get(word);
  if (units === undefined) {
    if (advances.size >= SHAPED_WORDS_LIMIT) advances.clear();
    units = 0;
    for (const position of face.layout(word).positions) units += position.xAdvance;
    advances.set(word, units);
  }
  return units;
}

/**
 * The width in points of a text on one line, as the writer measures it, with
 * the kept faces: unknown until a document has parsed them.
 */
export function textWidth(text: string, bold: boolean, fontSize: number): number | undefined {
  const face = family[bold ? 'bold' : 'normal'];
  if (typeof face !== 'object') return undefined;
  let units = 0;
  for (const word of text.match(WRITER_WORDS) ?? []) units += advanceOf(face as ParsedFace, word);
  return (units * fontSize) / (face as ParsedFace).unitsPerEm;
}

/**
 * Registers the faces a finished document parsed in place of their files: the
 * next documents reuse them, with the glyph tables already read, instead of
 * parsing each font file again, and remember the words they shape. The
 * embedded subsets stay per document.
 */
async function keepParsedFaces(generator: PdfGenerator, document: PdfDocument): Promise<void> {
  const rendered = (await document.pdfDocumentPromise?.catch(() => undefined)) as { fontCache?: { [family: string]: unknown } } | undefined;
  const faces = rendered?.fontCache?.[PDF_FONT_FAMILY];
  let changed = false;
  for (const style of Object.keys(FONT_FILES)) {
    const face = typeof family[style] === 'string' ? parsedFace(faces, style) : undefined;
    if (face) {
      family = { ...family, [style]: rememberShapedWords(face) };
      changed = true;
    }
  }
  if (changed) generator.setFonts({ [PDF_FONT_FAMILY]: family });
}

/** How many of the family's styles are registered as parsed faces. */
export function parsedFaceCount(): number {
  return Object.values(family).filter((face) => typeof face !== 'string').length;
}

/**
 * A one-space document in the regular and bold faces, laid out once loaded:
 * the first real document finds those faces parsed and the words of its
 * table measurable, and the writer's classes, reached through it, write
 * lean content from the first real document on.
 */
async function prepareWriter(generator: PdfGenerator): Promise<void> {
  const blank = generator.createPdf({ content: [{ text: ' ' }, { text: ' ', bold: true }], defaultStyle: { font: PDF_FONT_FAMILY } });
  // Loaded with the generator: the start-up scripts do not carry it.
  const { writeLeanContent } = await import('./leanContent');
  writeLeanContent(await blank.pdfDocumentPromise?.catch(() => undefined));
  await keepParsedFaces(generator, blank);
}

export function loadPdfGenerator(): Promise<PdfGenerator> {
  if (!loading) {
    loads += 1;
    loading = Promise.all([import('pdfmake/build/pdfmake'), import('pdfmake/build/vfs_fonts')])
      .then(async ([library, fonts]) => {
        const generator = moduleDefault<PdfGenerator>(library);
        const vfs = moduleDefault<{ [file: string]: string }>(fonts);
        generator.addVirtualFileSystem(vfs);
        family = robotoFamily(vfs);
        generator.setFonts({ [PDF_FONT_FAMILY]: family });
        await prepareWriter(generator);
        return generator;
      })
      .catch((error: unknown) => {
        // A failed load (e.g. memory) may succeed at the next attempt.
        loading = null;
        throw error;
      });
  }
  return loading;
}

/** How many words the kept faces have shaped since the generator loaded. */
export function shapedWordCount(): number {
  return shapedWords;
}

/** How many times the generator was fetched in this context (once, unless a load failed). */
export function generatorLoadCount(): number {
  return loads;
}

export async function renderPdfBase64(definition: object, onProgress?: ProgressFn): Promise<string> {
  const generator = await loadPdfGenerator();
  generator.setProgressCallback(onProgress);
  try {
    const document = generator.createPdf(definition);
    const base64 = await document.getBase64();
    await keepParsedFaces(generator, document);
    return base64;
  } finally {
    generator.setProgressCallback(undefined);
  }
}
