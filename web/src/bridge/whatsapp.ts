// WhatsApp messages: opened through the desktop host when there is one, else in a new
// browser tab. Kept apart from saving and printing, which load with the documents.

import { findDesktopHost } from './host';

export interface WhatsAppResult {
  ok: boolean;
  url: string;
  message: string;
}

export const WHATSAPP_PREFIX = 'https://wa.me/';
export const PUBLISHER_CONTACT_NUMBER = '242060000000';

// encodeURIComponent leaves !'()* alone although they are reserved characters.
function encodeMessage(text: string): string {
  return encodeURIComponent(text).replace(
    /[!'()*]/g,
    (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`,
  );
}

export function whatsAppLink(text: string, phone?: string): string {
  const digits = (phone ?? '').replace(/\D/g, '');
  return `${WHATSAPP_PREFIX}${digits || PUBLISHER_CONTACT_NUMBER}?text=${encodeMessage(text)}`;
}

/**
 * A link with no recipient: WhatsApp asks the person for the contact. Health
 * data is never pre-addressed, so every message about a record goes this way.
 */
export function unaddressedWhatsAppLink(text: string): string {
  return `${WHATSAPP_PREFIX}?text=${encodeMessage(text)}`;
}

async function openWhatsAppLink(url: string): Promise<WhatsAppResult> {
  const host = findDesktopHost();
  let opened = false;
  if (host) {
    try {
      await host.invoke('ouvrir_url_externe', { url });
      opened = true;
    } catch {
      opened = false;
    }
  }
  if (!opened) window.open(url, '_blank', 'noopener,noreferrer');
  return {
    ok: true,
    url,
    message: "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.",
  };
}

/** A message that is not about a record (an invitation, a request to the publisher). */
export async function sendWhatsAppMessage(text: string, phone?: string): Promise<WhatsAppResult> {
  return openWhatsAppLink(whatsAppLink(text, phone));
}

/** The summary of a record, opened with no recipient. */
export async function sendRecordSummary(text: string): Promise<WhatsAppResult> {
  return openWhatsAppLink(unaddressedWhatsAppLink(text));
}

/** For callers that show their own status. */
export function openWhatsAppMessage(text: string, phone?: string): void {
  void sendWhatsAppMessage(text, phone);
}
