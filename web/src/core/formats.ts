export * from './formatsDates';
export * from './formatsNumbers';
export * from './formatsLabels';
export * from './formatsCsv';
export * from './formatsFit';
export * from './amountInWords';
