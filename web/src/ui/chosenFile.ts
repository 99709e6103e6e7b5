/** The chosen file, if any. The chooser is emptied for the next choice. */
export function chosenFile(event: Event): File | null {
  const input = event.currentTarget as HTMLInputElement;
  const file = input.files?.[0] ?? null;
  input.value = '';
  return file;
}
