export const APP_NAME = 'Kuvela Centre Soins Pro';
export const APP_VERSION = '2.1.0';
export const APP_SHORT_CODE = 'CSC';
export const PUBLISHER_LOGO = 'medias/logos/kuvela-editeur.svg';
export const APP_ICON = 'favicon.svg';
