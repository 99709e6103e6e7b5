// Random schedules of what people and machines do to the team, as fast-check commands:
// a failing schedule shrinks to the few steps that break the promise.
import fc from 'fast-check';
import { PHONES, type Team, World } from './world';

/** What a schedule needs to know before running a step: whether the application runs. */
interface Model {
  appUp: boolean;
}

type Kind = 'create' | 'edit' | 'delete';
type Choice = 'local' | 'distant' | 'postpone';

class Step implements fc.AsyncCommand<Model, World, false> {
  constructor(
    private readonly name: string,
    private readonly work: (world: World) => Promise<string | void> | string | void,
    private readonly when: (m: Model) => boolean = () => true,
    private readonly after: (m: Model) => void = () => undefined,
  ) {}

  check(m: Readonly<Model>): boolean {
    return this.when(m);
  }

  async run(m: Model, world: World): Promise<void> {
    const outcome = await this.work(world);
    world.log.push(outcome ? `${this.name} → ${outcome}` : this.name);
    this.after(m);
  }

  toString(): string {
    return this.name;
  }
}

const phone = fc.integer({ min: 0, max: PHONES - 1 });
const pick = fc.nat(20);
const kind = fc.constantFrom<Kind>('create', 'edit', 'edit', 'delete');
const choice = fc.constantFrom<Choice>('local', 'distant', 'postpone');

export const steps: fc.Arbitrary<fc.AsyncCommand<Model, World, false>>[] = [
  fc.tuple(phone, pick, kind).map(([p, n, k]) => new Step(`tel${p + 1} ${k} #${n}`, (w) => w.phoneSave(p, n, k))),
  fc.tuple(phone, pick, kind).map(([p, n, k]) => new Step(`tel${p + 1} ${k} #${n}`, (w) => w.phoneSave(p, n, k))),
  fc.tuple(pick, kind).map(
    ([n, k]) => new Step(`maitre ${k} #${n}`, (w) => w.ownerSave(n, k), (m) => m.appUp),
  ),
  phone.map((p) => new Step(`tel${p + 1} hors Wi-Fi`, (w) => w.setOnline(p, false))),
  phone.map((p) => new Step(`tel${p + 1} de retour sur le Wi-Fi`, (w) => w.setOnline(p, true))),
  phone.map((p) => new Step(`tel${p + 1} travail des 4 s`, (w) => w.phonePeriodic(p))),
  fc.constant(new Step('maitre échange', (w) => w.ownerExchange(), (m) => m.appUp)),
  fc.constant(new Step('maitre échange', (w) => w.ownerExchange(), (m) => m.appUp)),
  fc.tuple(phone, pick).map(([p, n]) => new Step(`tel${p + 1} envoi + modification #${n} pendant la coupure`, (w) => w.saveDuringSend(p, n))),
  fc.tuple(phone, fc.nat(3)).map(
    ([p, a]) => new Step(`tel${p + 1} déconnexion puis connexion du compte ${a}`, (w) => w.switchAccount(p, a)),
  ),
  phone.map((p) => new Step(`tel${p + 1} rechargé`, (w) => w.reloadPhone(p))),
  fc.constant(new Step('maitre : prochain instantané refusé', (w) => w.refuseNextPush(), (m) => m.appUp)),
  fc.constant(new Step('maitre rechargé', (w) => w.reloadOwner(), (m) => m.appUp)),
  fc.constant(
    new Step('SIGKILL application', (w) => w.killApp(), (m) => m.appUp, (m) => (m.appUp = false)),
  ),
  fc.constant(
    new Step('SIGKILL application juste après le tirage', (w) => w.killAfterPull(), (m) => m.appUp, (m) => (m.appUp = false)),
  ),
  fc.constant(
    new Step('application redémarrée', (w) => w.startApp(), (m) => !m.appUp, (m) => (m.appUp = true)),
  ),
  fc.tuple(phone, choice).map(([p, c]) => new Step(`tel${p + 1} conflit : ${c}`, (w) => w.phoneChoose(p, c))),
  choice.map((c) => new Step(`maitre conflit : ${c}`, (w) => w.ownerChoose(c), (m) => m.appUp)),
];

/** Runs one schedule on a fresh team, settles it, and answers the promise's violations. */
export async function runSchedule(team: Team, commands: Iterable<fc.AsyncCommand<Model, World, false>>): Promise<{ problems: string[]; log: string[] }> {
  const world = await World.create(team);
  try {
    await fc.asyncModelRun(() => ({ model: { appUp: true }, real: world }), commands);
    await world.settle();
    return { problems: await world.violations(), log: world.log };
  } finally {
    await world.close();
  }
}

export const schedules = (maxCommands: number) => fc.commands(steps, { maxCommands });
