import { saveLocalFile, textToBase64, type SaveResult } from '../../bridge';
import { pauseForPage } from '../../core';

// Multiple of 3: each slice of ASCII text encodes to Base64 without fill in the middle.
const ASCII_SLICE = 3 * (1 << 20);

/**
 * Base64 of a text made only of ASCII characters, slice by slice with pauses and
 * without a byte copy: the backup of a large centre is hundreds of megabytes of digits.
 */
async function asciiToBase64(text: string): Promise<string> {
  const parts: string[] = [];
  for (let start = 0; start < text.length; start += ASCII_SLICE) {
    parts.push(btoa(text.slice(start, start + ASCII_SLICE)));
    await pauseForPage();
  }
  return parts.join('');
}

/**
 * Saves a JSON text into the application's documents folder without opening it.
 * `ascii` tells that the text holds no character above 127 (a backup holds only
 * digits and names), which spares a scan of hundreds of megabytes.
 */
export async function saveJsonFile(fileName: string, text: string, ascii = false): Promise<SaveResult> {
  const base64 = ascii ? await asciiToBase64(text) : textToBase64(text);
  return saveLocalFile(fileName, 'application/json', base64, false);
}

/** The chosen file's text, or null when it cannot be read. The chooser is emptied for the next choice. */
export async function chosenFileText(event: Event): Promise<string | null> {
  const input = event.currentTarget as HTMLInputElement;
  const file = input.files?.[0];
  input.value = '';
  if (!file) return null;
  try {
    return await file.text();
  } catch {
    return null;
  }
}
