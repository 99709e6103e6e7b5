// The real Wi-Fi server as a child process (kuvela-wifi-serve), driven line by line on
// its standard input the way the desktop host's command table is driven by the page.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

/** The tool built by CMake: `KUVELA_BUILD` (default `build/` at the repository's root). */
export function serverToolPath(): string {
  const build = process.env.KUVELA_BUILD || fileURLToPath(new URL('../../../../build', import.meta.url));
  return join(build, 'src', 'tools', 'kuvela-wifi-serve');
}

/** A port free on loopback right now, for a server that must come back on the same one. */
export function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      probe.close(() => done(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

/** Raised by every command of a process that was killed before it answered. */
export class ServerGone extends Error {
  constructor() {
    super('Wi-Fi server process ended');
  }
}

/**
 * One run of the server process. Its state file lives under `dataHome` (the data folder of
 * the platform layer), so a new process on the same folder restarts on the same state.
 */
export class ServerProcess {
  private child: ChildProcessWithoutNullStreams | null = null;
  private waiting: Array<{ done(line: string): void; fail(error: Error): void }> = [];
  private chain: Promise<unknown> = Promise.resolve();
  private files = 0;

  constructor(
    private readonly tool: string,
    readonly dataHome: string,
  ) {
    if (!existsSync(tool)) throw new Error(`Build the host first: ${tool} is missing`);
    mkdirSync(dataHome, { recursive: true });
  }

  get alive(): boolean {
    return this.child !== null;
  }

  launch(): void {
    const child = spawn(this.tool, [], {
      env: { ...process.env, HOME: this.dataHome, XDG_DATA_HOME: this.dataHome, TMPDIR: this.dataHome },
    });
    this.child = child;
    createInterface({ input: child.stdout }).on('line', (line) => this.waiting.shift()?.done(line));
    child.on('exit', () => {
      if (this.child === child) this.child = null;
      for (const w of this.waiting.splice(0)) w.fail(new ServerGone());
    });
  }

  /** SIGKILL: nothing the process held in memory survives, its state file does. */
  async kill(): Promise<void> {
    const child = this.child;
    if (!child) return;
    this.child = null;
    const exited = new Promise((done) => child.once('exit', done));
    child.kill('SIGKILL');
    await exited;
    for (const w of this.waiting.splice(0)) w.fail(new ServerGone());
  }

  /** One command line, answered by one line of JSON; commands run one after another. */
  command(line: string): Promise<unknown> {
    const turn = this.chain.then(
      () =>
        new Promise<unknown>((done, fail) => {
          const child = this.child;
          if (!child) return fail(new ServerGone());
          this.waiting.push({ done: (answer) => done(JSON.parse(answer)), fail });
          child.stdin.write(`${line}\n`);
        }),
    );
    this.chain = turn.catch(() => undefined);
    return turn;
  }

  private file(content: string): string {
    const path = join(this.dataHome, `arguments-${this.files++}.json`);
    writeFileSync(path, content);
    return path;
  }

  /** The desktop host's command entry: the answer as the bridge receives it, or the French error thrown. */
  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    const path = this.file(JSON.stringify(args));
    const answer = (await this.command(`invoke ${command} ${path}`).finally(() => rmSync(path, { force: true }))) as {
      valeur?: unknown;
      erreur?: string;
    };
    if (typeof answer.erreur === 'string') throw new Error(answer.erreur);
    return answer.valeur;
  }
}
