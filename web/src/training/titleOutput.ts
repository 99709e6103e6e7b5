// Certificates and the diploma to a PDF file or to paper.

import { printHtmlDocument, saveLocalFile } from '../bridge';
import { normalOrientation, renderPdfBase64, type OutputResult } from '../documents';
import { buildTitlePrintHtml } from './titleHtml';
import { titleFileName, titleText, type TrainingTitle } from './titleModel';
import { buildTrainingTitle, type PublisherImages } from './titlePdf';

let images: Promise<PublisherImages> | null = null;

export function loadPublisherImages(): Promise<PublisherImages> {
  images ??= import('./publisherImages').then((m) => m.publisherImages).catch((error: unknown) => {
    images = null;
    throw error;
  });
  return images;
}

async function renderTitle(title: TrainingTitle): Promise<{ definition: object; base64: string; pictures: PublisherImages }> {
  const pictures = await loadPublisherImages();
  const definition = buildTrainingTitle(title, pictures);
  return { definition, base64: await renderPdfBase64(definition), pictures };
}

export async function exportTitleBase64(title: TrainingTitle): Promise<{ ok: true; base64: string }> {
  return { ok: true, base64: (await renderTitle(title)).base64 };
}

export async function saveTrainingTitle(title: TrainingTitle, openAfter = true): Promise<OutputResult> {
  const { definition, base64 } = await renderTitle(title);
  const saved = await saveLocalFile(titleFileName(title), 'application/pdf', base64, openAfter);
  return { ok: saved.ok, chemin: saved.chemin, message: saved.message, definition };
}

export async function printTrainingTitle(title: TrainingTitle): Promise<OutputResult> {
  const { definition, base64, pictures } = await renderTitle(title);
  const orientation = normalOrientation(title.orientation);
  const printed = await printHtmlDocument(base64, buildTitlePrintHtml(title, pictures), titleText(title), orientation);
  return { ok: printed.ok, message: printed.message, definition };
}
