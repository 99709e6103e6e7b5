// Fails when the page's modules import each other in a circle, or when anything but the
// entry point reaches into the shell, the top floor that composes every screen.
import madge from 'madge';

const SOURCE = new URL('../src/', import.meta.url).pathname;
const ENTRY = 'main.tsx';
const SHELL = 'shell/';

const graph = await madge(SOURCE, { fileExtensions: ['ts', 'tsx'] });

const circles = graph.circular();
for (const circle of circles) console.error(`circle: ${[...circle, circle[0]].join(' > ')}`);

const shellUsers = Object.entries(graph.obj()).flatMap(([file, imports]) =>
  file === ENTRY || file.startsWith(SHELL) ? [] : imports.filter((i) => i.startsWith(SHELL)).map((i) => `${file} > ${i}`),
);
for (const use of shellUsers) console.error(`only ${ENTRY} may import the shell: ${use}`);

const modules = Object.keys(graph.obj()).length;
if (circles.length > 0 || shellUsers.length > 0) {
  console.error(`${circles.length} circle(s), ${shellUsers.length} import(s) of the shell from below, in ${modules} modules`);
  process.exit(1);
}
console.log(`no circle, the shell imported by ${ENTRY} alone (${modules} modules)`);
