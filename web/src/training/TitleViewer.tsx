// A certificate or the diploma in the A4 viewer, printed and saved on the publisher's own layout.

import { useEffect, useMemo, useState } from 'preact/hooks';
import { errorText } from '../bridge';
import { DocumentViewer, type Orientation, type OutputResult } from '../documents';
import { statusOf } from './OptionsViewer';
import type { PublisherImages } from './titlePdf';
import { titleFileName, type TrainingTitle } from './titleModel';
import { exportTitleBase64, loadPublisherImages, printTrainingTitle, saveTrainingTitle } from './titleOutput';
import { titleViewerOptions } from './titleSheet';

export function TitleViewer({ title, onClose, onFailure }: { title: TrainingTitle; onClose(): void; onFailure(message: string): void }) {
  const [images, setImages] = useState<PublisherImages | null>(null);
  const [orientation, setOrientation] = useState<Orientation>(title.orientation ?? 'portrait');
  const [statut, setStatut] = useState('');
  const shown = useMemo(() => ({ ...title, orientation }), [title, orientation]);
  const options = useMemo(() => (images ? titleViewerOptions(shown, images) : null), [shown, images]);

  useEffect(() => {
    loadPublisherImages().then(setImages, (error: unknown) => {
      onFailure(`Ouverture du titre impossible : ${errorText(error)}`);
      onClose();
    });
  }, []);

  if (!options) return null;
  const report = async (work: () => Promise<OutputResult>, success: string, prefix: string) => {
    try {
      setStatut(statusOf(await work(), success));
    } catch (error) {
      setStatut(`${prefix} : ${errorText(error)}`);
    }
  };
  return (
    <DocumentViewer
      options={options}
      typeDocument="fiche"
      pageUnique
      nomFichierPdf={titleFileName(shown)}
      statutOperation={statut}
      onOrientationChange={setOrientation}
      onClose={onClose}
      onPrint={() => report(() => printTrainingTitle(shown), 'Impression du titre officiel prête.', 'Erreur impression')}
      onSave={() => report(() => saveTrainingTitle(shown, false), 'Titre PDF enregistré.', 'Erreur export PDF')}
      onOpenExternal={() => report(() => saveTrainingTitle(shown, true), 'Titre PDF ouvert.', 'Erreur export PDF')}
      genererPdfBase64={() => exportTitleBase64(shown)}
    />
  );
}
