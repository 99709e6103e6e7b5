export * from './formatsDates';
export * from './formatsNumbers';
