import { describe, expect, it } from 'vitest';
import { MODULES } from './catalogue';
import { amountInWords, currencyInWords, needsAmountInWords, numberInWords } from './amountInWords';

describe('amountInWords', () => {
  it.each([
    [38500, 'FCFA', 'Trente-huit mille cinq cents francs CFA'],
    [1, 'FCFA', 'Un franc CFA'],
    [0, 'FCFA', 'Zéro franc CFA'],
    [71000, 'FCFA', 'Soixante et onze mille francs CFA'],
    [80, 'FCFA', 'Quatre-vingts francs CFA'],
    [80000, 'FCFA', 'Quatre-vingt mille francs CFA'],
    [200, 'FCFA', 'Deux cents francs CFA'],
    [1000000, 'FCFA', 'Un million francs CFA'],
    [2000000000, 'FCFA', 'Deux milliards francs CFA'],
    [2, 'CDF', 'Deux francs congolais'],
    [1.4, 'CDF', 'Un franc congolais'],
    [1.5, 'FCFA', 'Deux francs CFA'],
    [-1, 'FCFA', 'Moins un franc CFA'],
    [-3500, 'FCFA', 'Moins trois mille cinq cents francs CFA'],
    [NaN, 'FCFA', 'Zéro franc CFA'],
  ])('%d %s', (n, currency, expected) => {
    expect(amountInWords(n, currency)).toBe(expected);
  });

  it('defaults to FCFA', () => {
    expect(amountInWords(22000)).toBe('Vingt-deux mille francs CFA');
  });
});

describe('numberInWords', () => {
  it.each([
    [0, 'zéro'],
    [16, 'seize'],
    [17, 'dix-sept'],
    [21, 'vingt et un'],
    [22, 'vingt-deux'],
    [30, 'trente'],
    [61, 'soixante et un'],
    [70, 'soixante-dix'],
    [71, 'soixante et onze'],
    [72, 'soixante-douze'],
    [79, 'soixante-dix-neuf'],
    [81, 'quatre-vingt-un'],
    [90, 'quatre-vingt-dix'],
    [91, 'quatre-vingt-onze'],
    [97, 'quatre-vingt-dix-sept'],
    [100, 'cent'],
    [101, 'cent un'],
    [180, 'cent quatre-vingts'],
    [220, 'deux cent vingt'],
    [300, 'trois cents'],
    [1000, 'mille'],
    [1080, 'mille quatre-vingts'],
    [2001, 'deux mille un'],
    [200000, 'deux cent mille'],
    [280000, 'deux cent quatre-vingt mille'],
    [1001000, 'un million mille'],
    [3200000, 'trois millions deux cent mille'],
    [200000000, 'deux cents millions'],
    [80000000, 'quatre-vingts millions'],
    [1000000000, 'un milliard'],
    [999999999999, 'neuf cent quatre-vingt-dix-neuf milliards neuf cent quatre-vingt-dix-neuf millions neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf'],
    [1000000000000, 'mille milliards'],
    [12.9, 'douze'],
    [-45, 'moins quarante-cinq'],
  ])('%d', (n, expected) => {
    expect(numberInWords(n)).toBe(expected);
  });
});

describe('currencyInWords', () => {
  it.each([
    [' cdf ', true, 'francs congolais'],
    ['CDF', false, 'franc congolais'],
    ['eur', true, 'euros'],
    ['€', false, 'euro'],
    ['USD', true, 'dollars américains'],
    ['$', false, 'dollar américain'],
    ['FCFA', true, 'francs CFA'],
    ['XYZ', false, 'franc CFA'],
    ['', true, 'francs CFA'],
  ])('%j plural %s', (code, plural, expected) => {
    expect(currencyInWords(code, plural)).toBe(expected);
  });
});

describe('needsAmountInWords', () => {
  it('is true for the cash desk only among the modules', () => {
    const answers = MODULES.map((m) => {
      const reference = String(m.exemples[0]![m.colonnes[0]!]);
      return needsAmountInWords(`${m.objetCentral} Fiche ${m.objetCentral} — ${reference}`, m.table);
    });
    expect(answers).toEqual([false, false, false, false, true]);
  });

  it.each([
    ['Reçu de paiement', '', true],
    ['Quittance de loyer', '', true],
    ['Bon de COMMANDE', '', true],
    ['Fiche', 'reglement_client', true],
    ['Fiche patient', 'dossiers', false],
  ])('%j %j', (text, extra, expected) => {
    expect(needsAmountInWords(text, extra)).toBe(expected);
  });
});
