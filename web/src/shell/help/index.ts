export { AboutPlace, HelpPlace, TrainingPlace } from './places';
