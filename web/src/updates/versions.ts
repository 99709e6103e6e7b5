/** The first three numbers of a version text; a leading "v" and any later pieces are ignored. */
function versionNumbers(text: string): number[] {
  const pieces = (text || '0.0.0').replace(/^[vV]/, '').split('.');
  return [0, 1, 2].map((i) => {
    const digits = /^\d+/.exec(pieces[i] ?? '');
    return digits ? Number.parseInt(digits[0], 10) : 0;
  });
}

/** 1 when `a` is newer than `b`, -1 when older, 0 when equal. */
export function compareVersions(a: string, b: string): number {
  const left = versionNumbers(a);
  const right = versionNumbers(b);
  for (let i = 0; i < 3; i++) {
    if (left[i]! !== right[i]!) return left[i]! > right[i]! ? 1 : -1;
  }
  return 0;
}
