const isHighSurrogate = (code: number): boolean => code >= 0xd800 && code <= 0xdbff;

/**
 * The text made of `parts`, in order, cut into pieces of `size` characters (the last one
 * shorter), never between the two halves of a surrogate pair; the parts are never joined
 * whole, so megabytes of text are copied only a piece at a time.
 */
export function* regroupedPieces(parts: Iterable<string>, size: number): Generator<string> {
  let pending = '';
  for (const part of parts) {
    let start = 0;
    while (start < part.length) {
      let end = Math.min(start + size - pending.length, part.length);
      const splitsPair = end < part.length && isHighSurrogate(part.charCodeAt(end - 1));
      if (splitsPair && (end - 1 > start || pending !== '')) end -= 1;
      pending += part.slice(start, end);
      start = end;
      if (start < part.length) {
        yield pending;
        pending = '';
      }
    }
  }
  if (pending) yield pending;
}
