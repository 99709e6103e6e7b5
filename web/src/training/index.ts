// Practice evaluations, certificates and the diploma.
export { PASS_MARK, PUBLISHER_CONTACT, PUBLISHER_IMAGES, PUBLISHER_PORTAL, PUBLISHER_SIGNATORY, PUBLISHER_SLOGAN, PUBLISHER_TITLE, BRAND } from './publisher';
export { markQuiz, moduleDocumentName, quizQuestions, type QuizAnswers, type QuizQuestion } from './quiz';
export { certificateReference, diplomaReference, resultAfterAttempt, type TrainingResult } from './results';
export { buildTrainingTitle, type PublisherImages } from './titlePdf';
export { printTrainingTitle, saveTrainingTitle } from './titleOutput';
export type { TrainingTitle } from './titleModel';
export { OptionsViewer, type OptionsRequest, type OutputTexts } from './OptionsViewer';
export { TrainingScreen, type TrainingScreenProps } from './TrainingScreen';
