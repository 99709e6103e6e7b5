export { InstalledVersionCard } from '../../updates';
