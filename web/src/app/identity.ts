export { APP_DISPLAY_NAME as APP_NAME } from '../bridge';
export const APP_VERSION = '2.1.0';
export const APP_SHORT_CODE = 'CSC';
export const PUBLISHER_LOGO = 'medias/logos/kuvela-editeur.svg';
export const APP_ICON = 'favicon.svg';
