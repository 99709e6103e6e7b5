import { DEFAULT_CURRENCY, roundAmount } from './formatsNumbers';

const UNITS = [
  'zéro', 'un', 'deux', 'trois', 'quatre', 'cinq', 'six', 'sept', 'huit', 'neuf', 'dix',
  'onze', 'douze', 'treize', 'quatorze', 'quinze', 'seize', 'dix-sept', 'dix-huit', 'dix-neuf',
];

const TENS = [
  '', '', 'vingt', 'trente', 'quarante', 'cinquante', 'soixante', 'soixante',
  'quatre-vingt', 'quatre-vingt',
];

function unit(n: number): string {
  return UNITS[n]!;
}

/** `plural` asks for the closing "s" of quatre-vingts and cents when nothing follows. */
function belowHundred(n: number, plural: boolean): string {
  if (n < 20) return unit(n);
  const tens = Math.floor(n / 10);
  const units = n % 10;
  const tensWord = TENS[tens]!;
  if (tens === 7 || tens === 9) {
    if (n === 71) return 'soixante et onze';
    return `${tensWord}-${unit(10 + units)}`;
  }
  if (tens === 8) {
    if (units === 0) return plural ? 'quatre-vingts' : 'quatre-vingt';
    return `quatre-vingt-${unit(units)}`;
  }
  if (units === 0) return tensWord;
  if (units === 1) return `${tensWord} et un`;
  return `${tensWord}-${unit(units)}`;
}

function belowThousand(n: number, plural: boolean): string {
  const hundreds = Math.floor(n / 100);
  const rest = n % 100;
  if (hundreds === 0) return belowHundred(rest, plural);
  let words = hundreds === 1 ? 'cent' : `${unit(hundreds)} cent`;
  if (hundreds > 1 && rest === 0 && plural) words += 's';
  return rest === 0 ? words : `${words} ${belowHundred(rest, plural)}`;
}

/** A group may exceed 999 only for milliards (amounts of 10^12 and more). */
function groupWords(group: number, plural: boolean): string {
  return group < 1000 ? belowThousand(group, plural) : wholeInWords(group);
}

function pluralS(group: number): string {
  return group > 1 ? 's' : '';
}

function wholeInWords(n: number): string {
  const milliards = Math.floor(n / 1e9);
  const millions = Math.floor((n % 1e9) / 1e6);
  const thousands = Math.floor((n % 1e6) / 1e3);
  const rest = n % 1000;
  const parts: string[] = [];
  if (milliards > 0) parts.push(`${groupWords(milliards, true)} milliard${pluralS(milliards)}`);
  if (millions > 0) parts.push(`${belowThousand(millions, true)} million${pluralS(millions)}`);
  if (thousands === 1) parts.push('mille');
  else if (thousands > 1) parts.push(`${belowThousand(thousands, false)} mille`);
  if (rest > 0) parts.push(belowThousand(rest, true));
  return parts.join(' ');
}

/** French words of the integer part of n ("moins " before a negative number). */
export function numberInWords(n: number): string {
  const value = Number.isFinite(n) ? Math.trunc(n) : 0;
  const whole = Math.abs(value);
  if (whole === 0) return 'zéro';
  return `${value < 0 ? 'moins ' : ''}${wholeInWords(whole)}`;
}

export function currencyInWords(code: string, plural: boolean): string {
  switch (String(code ?? '').trim().toUpperCase()) {
    case 'CDF':
      return plural ? 'francs congolais' : 'franc congolais';
    case 'EUR':
    case '€':
      return plural ? 'euros' : 'euro';
    case 'USD':
    case '$':
      return plural ? 'dollars américains' : 'dollar américain';
    default:
      return plural ? 'francs CFA' : 'franc CFA';
  }
}

/** "Trente-huit mille cinq cents francs CFA" for 38500. */
export function amountInWords(n: unknown, currency: string = DEFAULT_CURRENCY): string {
  const rounded = roundAmount(n);
  const sentence = `${numberInWords(rounded)} ${currencyInWords(currency, Math.abs(rounded) > 1)}`;
  return sentence.charAt(0).toUpperCase() + sentence.slice(1);
}

const PAYMENT_WORDS = [
  'contrat', 'reçu', 'recu', 'quittance', 'facture', 'vente', 'versement', 'caisse',
  'encaissement', 'paiement', 'paie', 'bulletin', 'cotisation', 'loyer', 'acompte', 'solde',
  'décharge', 'decharge', 'indemnit', 'contribution', 'honoraire', 'devis', 'commande',
  'règlement', 'reglement',
];

/** Whether a sheet about this kind of record states its amount in words. */
export function needsAmountInWords(text: string, extra: string): boolean {
  const haystack = `${text ?? ''} ${extra ?? ''}`.toLowerCase();
  return PAYMENT_WORDS.some((word) => haystack.includes(word));
}
