// The PDF generator and its fonts: two separately shipped resources, loaded
// on the first document output only and kept for the page's life.

export type ProgressFn = (fraction: number) => void;

interface PdfDocument {
  getBase64(): Promise<string>;
}

export interface PdfGenerator {
  addVirtualFileSystem(vfs: { [file: string]: string }): void;
  setFonts(fonts: { [family: string]: { [style: string]: string } }): void;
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

export function loadPdfGenerator(): Promise<PdfGenerator> {
  if (!loading) {
    loads += 1;
    loading = Promise.all([import('pdfmake/build/pdfmake'), import('pdfmake/build/vfs_fonts')])
      .then(([library, fonts]) => {
        const generator = moduleDefault<PdfGenerator>(library);
        const vfs = moduleDefault<{ [file: string]: string }>(fonts);
        generator.addVirtualFileSystem(vfs);
        generator.setFonts({ Roboto: robotoFamily(vfs) });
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

/** How many times the generator was fetched in this context (once, unless a load failed). */
export function generatorLoadCount(): number {
  return loads;
}

export async function renderPdfBase64(definition: object, onProgress?: ProgressFn): Promise<string> {
  const generator = await loadPdfGenerator();
  generator.setProgressCallback(onProgress);
  try {
    return await generator.createPdf(definition).getBase64();
  } finally {
    generator.setProgressCallback(undefined);
  }
}
