import { formatFieldValue, isAmountField, trimTrailingConnectors, type ModuleSchema, type RecordValues } from '../core';

export const WHATSAPP_SENT_MESSAGE = 'WhatsApp ouvert avec le récapitulatif de la fiche.';

/** "Âge (ans)" → "Âge": the label without its parenthesised parts. */
export function summaryLabel(libelle: string): string {
  const short = trimTrailingConnectors(libelle.replace(/\s*\([^)]*\)/g, '').replace(/\s+/g, ' ').trim());
  return short || libelle;
}

export function whatsAppSummary(module: ModuleSchema, record: RecordValues, organisation: string, currency: string): string {
  const lines = [`*${organisation} — ${module.objetCentral}*`];
  for (const field of module.champs) {
    const value = record[field.cle];
    const amount = isAmountField(field.cle, field.type);
    if (!amount && (value == null || String(value).trim() === '')) continue;
    lines.push(`- ${summaryLabel(field.libelle)} : ${formatFieldValue(field, value, currency)}`);
  }
  return lines.join('\n');
}
