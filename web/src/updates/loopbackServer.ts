// A real HTTP server on 127.0.0.1 for the update tests: each request is
// answered by the route the test sets for its path.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

export type Route = (request: IncomingMessage, response: ServerResponse) => void;

export interface LoopbackServer {
  origin: string;
  /** Paths (without query) asked, in order. */
  requests: string[];
  /** Queries asked, in order. */
  queries: string[];
  routes: Map<string, Route>;
  close(): Promise<void>;
}

export function answer(status: number, body: string | Uint8Array, headers: Record<string, string> = {}): Route {
  return (_request, response) => {
    response.writeHead(status, { 'Access-Control-Allow-Origin': '*', ...headers });
    response.end(body);
  };
}

/** Accepts the request and never answers. */
export const stall: Route = () => undefined;

export async function startLoopbackServer(): Promise<LoopbackServer> {
  const routes = new Map<string, Route>();
  const requests: string[] = [];
  const queries: string[] = [];
  const server: Server = createServer((request, response) => {
    if (request.method === 'OPTIONS') {
      // The test page's origin differs from the server's: allow its preflight.
      response.writeHead(204, {
        'Access-Control-Allow-Origin': '*',
        'Access-Control-Allow-Headers': '*',
        'Access-Control-Allow-Methods': 'GET',
      });
      response.end();
      return;
    }
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    const path = url.pathname + (url.searchParams.has('rest_route') ? `?rest_route=${url.searchParams.get('rest_route')}` : '');
    requests.push(path);
    queries.push(url.search);
    const route = routes.get(path) ?? answer(404, 'introuvable');
    route(request, response);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    queries,
    routes,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
