/** One third-party component of the page bundle, as the build lists it for the about screen. */
export interface Licence {
  nom: string;
  version: string;
  licence: string;
  auteurs: string;
  texte: string;
  /** The package whose prebuilt file holds this one. */
  inclusDans?: string;
}
