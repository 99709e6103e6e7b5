// Requests of a collaborator's page to the team server that served it.

export type JsonObject = Record<string, unknown>;

/** An answer with a JSON body, or `null` when the server could not be reached or sent no JSON. */
export interface JsonAnswer {
  status: number;
  body: JsonObject;
  etag: string | null;
}

export interface RequestOptions {
  method?: 'GET' | 'POST';
  token?: string;
  body?: unknown;
  /** Sent as If-None-Match: a 304 answer then comes back with an empty body. */
  etag?: string | null;
  /** The page's own fetch unless told otherwise. */
  fetcher?: Fetcher;
}

export type Fetcher = (input: string, init?: RequestInit) => Promise<Response>;

/** A request the browser can abandon: a server that vanishes mid-request must not hang the page. */
const TIMEOUT_MS = 20000;

export async function requestJson(path: string, options: RequestOptions = {}): Promise<JsonAnswer | null> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (options.body !== undefined) headers['Content-Type'] = 'application/json';
  if (options.token) headers.Authorization = `Bearer ${options.token}`;
  if (options.etag) headers['If-None-Match'] = options.etag;
  const controller = typeof AbortController === 'undefined' ? null : new AbortController();
  const timer = controller ? setTimeout(() => controller.abort(), TIMEOUT_MS) : null;
  try {
    const response = await (options.fetcher ?? fetch)(path, {
      method: options.method ?? 'GET',
      headers,
      body: options.body === undefined ? undefined : JSON.stringify(options.body),
      cache: 'no-store',
      signal: controller?.signal,
    });
    const etag = response.headers.get('ETag');
    if (response.status === 304) return { status: 304, body: {}, etag };
    const parsed: unknown = JSON.parse(await response.text());
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
    return { status: response.status, body: parsed as JsonObject, etag };
  } catch {
    return null;
  } finally {
    if (timer) clearTimeout(timer);
  }
}

export const text = (value: unknown): string => (typeof value === 'string' ? value : '');
