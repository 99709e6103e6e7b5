/** Base64url (with or without "=" fill) to bytes; undefined when the text cannot be decoded. */
export function base64UrlToBytes(text: string): Uint8Array | undefined {
  let standard = text.replace(/-/g, '+').replace(/_/g, '/');
  while (standard.length % 4 !== 0) standard += '=';
  try {
    const binary = atob(standard);
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  } catch {
    return undefined;
  }
}
