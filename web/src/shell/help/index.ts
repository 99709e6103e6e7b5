export { AboutPlace, HelpPlace } from './places';
