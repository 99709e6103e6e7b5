import { describe, expect, it, vi } from 'vitest';
import { defaultProfile } from '../app';
import { parsedFaceCount } from './generator';
import type { RenderAnswer, RenderRequest } from './pdf.worker';
import type { DocumentOptions } from './types';

const options = (rows: number): DocumentOptions => ({
  titre: 'État — Essai',
  dateDocument: '29/11/2026',
  structure: defaultProfile(),
  orientation: 'landscape',
  entetes: ['Code', 'Nom'],
  lignes: Array.from({ length: rows }, (_, i) => [`C-${i}`, `Nom ${i}`]),
  signable: false,
});

describe('render worker', () => {
  it('warms up without answering, then renders documents one after the other', async () => {
    const answers: RenderAnswer[] = [];
    vi.spyOn(self, 'postMessage').mockImplementation((answer: unknown) => void answers.push(answer as RenderAnswer));
    await import('./pdf.worker');
    const send = (request: RenderRequest) => self.onmessage?.(new MessageEvent('message', { data: request }));
    send({ warmUp: true, options: options(5) });
    // The warm-up document leaves the fonts parsed for the next ones.
    await vi.waitFor(() => expect(parsedFaceCount()).toBeGreaterThan(0), { timeout: 60000, interval: 50 });
    expect(answers).toEqual([]);

    send({ id: 1, options: options(200) });
    send({ id: 2, options: { ...options(1), entetes: ['Seul'] } });
    await vi.waitFor(() => expect(answers.filter((a) => 'ok' in a)).toHaveLength(2), { timeout: 60000, interval: 50 });

    const finals = answers.filter((a) => 'ok' in a);
    expect(finals.map((a) => a.id)).toEqual([1, 2]);
    for (const answer of finals) expect(answer.ok && atob(answer.base64).startsWith('%PDF-')).toBe(true);
    // Each document's progress comes before its answer, and the first is done before the second starts.
    const last = (id: number, kind: string) => Math.max(...answers.map((a, i) => (a.id === id && kind in a ? i : -1)));
    expect(answers.some((a) => a.id === 1 && 'progress' in a)).toBe(true);
    expect(last(1, 'progress')).toBeLessThan(last(1, 'ok'));
    expect(last(1, 'ok')).toBeLessThan(answers.findIndex((a) => a.id === 2));
  }, 90000);
});
